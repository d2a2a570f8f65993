#!/usr/bin/env bash
# CI: the README's quick start, taken from its text, on a copy of the source tree where
# GoogleTest cannot be found (-DCMAKE_DISABLE_FIND_PACKAGE_GTest=TRUE added to its configure
# command, as on a machine with only cmake and a compiler): configuring says in one line that the
# tests were skipped and which package brings them, and both programs are built and datesrt
# writes the sample's subtitle files. Asked for by name (-DDATESRT_BUILD_TESTS=ON), the tests
# still stop the configuring without GoogleTest; with GoogleTest in sight, configuring says it
# builds them, and the quick start, as it is written, still builds the two programs alone: it
# runs nothing else.
set -euo pipefail
cd "$(dirname "$0")/.."

source .ci/lib/install-missing.bash
source .ci/lib/readme.bash
install_missing cmake g++ libgtest-dev libc-bin git

fail() {
    echo "quick start test: $*" >&2
    exit 1
}

quick_start=$(readme_block quick-start)
configure='cmake -S . -B build '
[ "$(grep -c -F "$configure" <<<"$quick_start")" -eq 1 ] ||
    fail "the quick start does not configure with \"$configure\" once: $quick_start"
without_gtest=${quick_start/"$configure"/"${configure}-DCMAKE_DISABLE_FIND_PACKAGE_GTest=TRUE "}

scratch=$(mktemp -d /tmp/datesrt-quick-start.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
src=$scratch/src
mkdir "$src"
git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$src"

echo "== the quick start, GoogleTest out of sight:"
echo "$without_gtest"
status=0
(cd "$src" && bash -e -c "$without_gtest") >"$scratch/log" 2>&1 || status=$?
cat "$scratch/log"
[ "$status" -eq 0 ] || fail "the quick start ended with status $status"
skipped='-- GoogleTest not found: tests skipped (Debian: apt-get install libgtest-dev)'
[ "$(grep -c -i -E 'gtest|googletest|tests' "$scratch/log")" -eq 1 ] && grep -q -x -F -- "$skipped" "$scratch/log" ||
    fail "configuring did not say, in one line, that the tests were skipped: $skipped"
! grep -q -E 'CMake (Error|Warning)' "$scratch/log" || fail "configuring warned or failed"
for program in datesrt datesrt-clip; do
    [ -x "$src/build/$program" ] || fail "the quick start built no build/$program"
done
[ ! -e "$src/build/tests" ] || fail "build/tests/ was made without GoogleTest"
# The sample's run: its messages in UTF-8 and the reference subtitle files.
grep -q -F ' 指定のファイル名は、[../examples/00001.mpls]です。' "$scratch/log" ||
    fail "the quick start did not show datesrt's messages in UTF-8"
for name in playlist.srt 00001.srt 00002.srt 00003.srt; do
    cmp "$src/scratch/$name" tests/reference/worked_example/$name || fail "$name differs"
done
echo "the quick start built datesrt and datesrt-clip without GoogleTest and wrote the reference files"

echo "== -DDATESRT_BUILD_TESTS=ON, GoogleTest out of sight"
status=0
cmake -S "$src" -B "$scratch/build-on" -DDATESRT_BUILD_TESTS=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=TRUE >"$scratch/log" 2>&1 || status=$?
[ "$status" -ne 0 ] && grep -q 'CMake Error' "$scratch/log" && grep -q GTest "$scratch/log" ||
    fail "configuring with the tests asked for did not fail on GoogleTest (status $status):
$(cat "$scratch/log")"
echo "configuring failed, naming GTest"

echo "== GoogleTest in sight"
cmake -S "$src" -B "$scratch/build-auto" >"$scratch/log" 2>&1 || fail "configuring failed: $(cat "$scratch/log")"
grep -q -x -F -- "-- GoogleTest found: building the tests (ctest --test-dir $scratch/build-auto)" "$scratch/log" ||
    fail "configuring did not say that it builds the tests: $(cat "$scratch/log")"
echo "configuring said it builds the tests"

echo "== the quick start as it is written, GoogleTest in sight"
rm -rf "$src/build" "$src/scratch"
(cd "$src" && bash -e -c "$quick_start") >"$scratch/log" 2>&1 || fail "the quick start failed: $(cat "$scratch/log")"
# Every program the build made, outside CMake's own probes.
built=$(cd "$src/build" && find . -path ./CMakeFiles -prune -o -type f -perm -u+x -print | sort)
[ "$built" = "$(printf './datesrt\n./datesrt-clip')" ] ||
    fail "the quick start built other than datesrt and datesrt-clip:
$built"
for name in playlist.srt 00001.srt 00002.srt 00003.srt; do
    cmp "$src/scratch/$name" tests/reference/worked_example/$name || fail "$name differs"
done
echo "the quick start built datesrt and datesrt-clip alone and wrote the reference files"
