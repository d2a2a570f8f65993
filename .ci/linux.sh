#!/usr/bin/env bash
# CI: the Linux tarball, beside the Windows zip. Builds datesrt and datesrt-clip linked
# static-pie and packages the tarball with the README's command (build-static/,
# -DDATESRT_STATIC_PIE=ON), and checks what it holds; checks that each program is a
# position-independent executable with no program interpreter and no NEEDED entry, and, in the
# same build with warnings fatal, that its link took nothing of libstdc++; runs the README's
# commands for the download; then runs the unpacked programs against the Debian package's
# (dynamically linked) ones, byte for byte: datesrt on the sample playlist (and on the reference
# outputs), datesrt-clip with the README's batch command on a folder of test clips, and both once
# more in a root of their own that holds no shared library at all (chroot, as root, which CI is).
set -euo pipefail
cd "$(dirname "$0")/.."

# dpkg-dev makes the Debian package to compare with; binutils brings readelf; man-db renders
# the manual pages; ffmpeg encodes the test clips.
source .ci/lib/install-missing.bash
source .ci/lib/shared-build.bash
source .ci/lib/readme.bash
source .ci/lib/test-clips.bash
install_missing cmake g++ libgtest-dev dpkg-dev binutils man-db ffmpeg

fail() {
    echo "linux tarball: $*" >&2
    exit 1
}

shared_build

scratch=$(mktemp -d /tmp/datesrt-linux.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# The static build and the tarball, with the README's command, into a fresh build-static/.
rm -rf build-static
build_command=$(readme_block linux-build)
echo "== the README's build of the tarball: $build_command"
bash -e -c "$build_command"

# The same build with warnings fatal, where the linker's trace (-t twice) names every archive
# member it takes, so that its log shows whether anything of libstdc++.a went in.
cmake -S . -B "$scratch/build-trace" -DDATESRT_STATIC_PIE=ON -DDATESRT_BUILD_TESTS=OFF \
    -DDATESRT_WERROR=ON "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-t,-t" >/dev/null
cmake --build "$scratch/build-trace" --parallel "$(nproc)" >"$scratch/build.log" ||
    { cat "$scratch/build.log"; fail "the static build with warnings fatal failed"; }
grep -q 'libc\.a)' "$scratch/build.log" || fail "the link trace names no member of libc.a"
if grep 'libstdc++\.a)' "$scratch/build.log"; then
    fail "the static programs link the members of libstdc++.a above"
fi
for program in datesrt datesrt-clip; do
    elf=build-static/$program
    readelf -h "$elf" | grep -q 'Type: *DYN (Position-Independent Executable' ||
        fail "$program is not a position-independent executable"
    ! readelf -l "$elf" | grep -q INTERP || fail "$program names a program interpreter"
    needed=$(readelf -d "$elf" | grep '(NEEDED)' || true)
    [ -z "$needed" ] || fail "$program needs shared libraries: $needed"
done
echo "datesrt and datesrt-clip are static-pie: no interpreter, no NEEDED entry, nothing of libstdc++"

# The tarball: both programs, the README, the licence, the manual pages, the sample and the
# picture the README shows, in one folder.
tarballs=(build-static/datesrt-*-linux-x86_64.tar.gz)
[[ ${#tarballs[@]} -eq 1 && -f ${tarballs[0]} ]] || fail "cpack made no one tarball: ${tarballs[*]}"
tarball=${tarballs[0]}
folder=$(basename "$tarball" .tar.gz)
listing=$(tar tzf "$tarball" | grep -v /$ | LC_ALL=C sort)
expected=$(printf "$folder/%s\n" LICENSE README.md datesrt datesrt-clip docs/burnt-in-date.png \
    examples/00001.mpls man/datesrt-clip.1 man/datesrt.1 | LC_ALL=C sort)
echo "$tarball:" $listing
[ "$listing" = "$expected" ] || fail "the tarball does not hold exactly:" $expected
tar xzf "$tarball" -C "$scratch"
unpacked=$scratch/$folder
for file in README.md LICENSE examples/00001.mpls; do
    cmp "$unpacked/$file" "$file" || fail "the tarball's $file is not the source tree's"
done
for page in datesrt datesrt-clip; do
    cmp "$unpacked/man/$page.1" "man/$page.1" || fail "the tarball's $page.1 is not man/$page.1"
    warnings=$(MANWIDTH=80 man --warnings -l "$unpacked/man/$page.1" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "the tarball's $page.1 has warnings: $warnings"
done
for link in $(readme_links "$unpacked/README.md"); do
    [ -f "$unpacked/$link" ] || fail "the tarball's README links to $link, which it lacks"
done
for program in datesrt datesrt-clip; do
    [ -x "$unpacked/$program" ] || fail "the tarball's $program is not executable"
    ! readelf -d "$unpacked/$program" | grep -q '(NEEDED)' || fail "the tarball's $program needs libraries"
done

# The README's commands for the download, on the tarball in a folder of its own: datesrt on the
# sample, its messages in UTF-8, the reference files beside the programs.
mkdir "$scratch/download"
cp "$tarball" "$scratch/download/"
download_command=$(readme_block linux-download)
(cd "$scratch/download" && bash -e -c "$download_command") >"$scratch/download.log" ||
    fail "the README's commands for the download failed: $(cat "$scratch/download.log")"
grep -q -F ' 指定のファイル名は、[examples/00001.mpls]です。' "$scratch/download.log" ||
    fail "the README's commands for the download did not show datesrt's messages in UTF-8"
for name in playlist.srt 00001.srt 00002.srt 00003.srt; do
    cmp "$scratch/download/$folder/$name" "tests/reference/worked_example/$name" ||
        fail "the README's commands for the download wrote a $name that differs"
done
echo "the README's commands unpacked the tarball and its datesrt wrote the reference files"

# The Debian package's programs, dynamically linked, to compare with.
(cd build && cpack -G DEB -B "$scratch/packages") >/dev/null
dpkg -x "$scratch"/packages/datesrt_*.deb "$scratch/root"
packaged=$scratch/root/usr/bin
readelf -d "$packaged/datesrt" | grep -q '(NEEDED).*libc\.so\.6' || fail "the packaged datesrt is not dynamic"

# run_in DIR PROGRAM ARGS...: PROGRAM in DIR; its status, standard output and standard error
# into DIR.result/.
run_in() {
    local dir=$1 status=0
    shift
    mkdir "$dir.result"
    (cd "$dir" && "$@" >"$dir.result/out" 2>"$dir.result/err") || status=$?
    echo "$status" >"$dir.result/status"
}

# same DIR-A DIR-B WHAT: the two runs left the same status, console bytes and files.
same() {
    diff -r "$1.result" "$2.result" >/dev/null || fail "$3: the console or status differ"
    diff -r "$1" "$2" >/dev/null || fail "$3: the files differ"
}

# datesrt on the sample playlist, both builds; the static one also against the reference.
for build in static packaged; do
    mkdir "$scratch/sample-$build"
    cp examples/00001.mpls "$scratch/sample-$build/"
done
run_in "$scratch/sample-static" "$unpacked/datesrt" 00001.mpls
run_in "$scratch/sample-packaged" "$packaged/datesrt" 00001.mpls
same "$scratch/sample-static" "$scratch/sample-packaged" "datesrt on the sample"
reference=tests/reference/worked_example
[ "$(cat "$scratch/sample-static.result/status")" = 0 ] || fail "datesrt on the sample failed"
cmp "$scratch/sample-static.result/out" "$reference/console.txt" || fail "datesrt's console differs"
for name in playlist.srt 00001.srt 00002.srt 00003.srt; do
    cmp "$scratch/sample-static/$name" "$reference/$name" || fail "$name differs from the reference"
done
echo "the tarball's datesrt wrote on the sample what the packaged one writes, the reference"

# datesrt-clip with the README's batch command on test clips, both builds: ffmpeg's clips (two
# dated, two refused, .ci/lib/test-clips.bash) and the test clip writer's README clip (dated in
# every frame, with a camcorder's PGS stream).
clip_batch=$(readme_block clip-batch-sh)
clips=$scratch/clips
mkdir "$clips"
make_test_clips "$clips"
cmake --build build --target make_readme_clip --parallel "$(nproc)" >/dev/null
build/tests/make_readme_clip "$clips/00010.MTS" "$scratch/clip-cache"
for build in static packaged; do
    cp -r "$clips" "$scratch/clips-$build"
done
run_in "$scratch/clips-static" env PATH="$unpacked:$PATH" sh -c "$clip_batch"
run_in "$scratch/clips-packaged" env PATH="$packaged:$PATH" sh -c "$clip_batch"
same "$scratch/clips-static" "$scratch/clips-packaged" "datesrt-clip on the test clips"
[ "$(cat "$scratch/clips-static.result/status")" = 1 ] || fail "datesrt-clip did not refuse two clips"
[ "$(wc -l <"$scratch/clips-static.result/out")" = 3 ] || fail "datesrt-clip wrote $(cat "$scratch/clips-static.result/out")"
echo "the tarball's datesrt-clip wrote on the test clips what the packaged one writes:"
tr -d '\r' <"$scratch/clips-static.result/out" | sed 's/^/  /'

# Both once more in a root that holds the program and its input alone: no shared library, no
# loader. Without root chroot cannot run: skipped then, except under CI=true.
if ((EUID != 0)); then
    [[ ${CI:-} != true ]] || fail "the runs in a root without libraries need root"
    echo "not root: the runs in a root without libraries are skipped"
    exit 0
fi
for program in datesrt datesrt-clip; do
    jail=$scratch/jail-$program
    mkdir "$jail"
    cp "$unpacked/$program" "$jail/"
done
cp examples/00001.mpls "$scratch/jail-datesrt/"
cp "$clips/00010.MTS" "$scratch/jail-datesrt-clip/"
[ -z "$(find "$scratch"/jail-* -name '*.so*')" ] || fail "a jail holds a shared library"
run_in "$scratch/jail-datesrt" chroot "$scratch/jail-datesrt" /datesrt 00001.mpls
run_in "$scratch/jail-datesrt-clip" chroot "$scratch/jail-datesrt-clip" /datesrt-clip 00010.MTS
for name in playlist.srt 00001.srt 00002.srt 00003.srt; do
    cmp "$scratch/jail-datesrt/$name" "$reference/$name" || fail "in the jail, $name differs"
done
cmp "$scratch/jail-datesrt.result/out" "$reference/console.txt" || fail "in the jail, datesrt's console differs"
cmp "$scratch/jail-datesrt-clip/00010.srt" "$scratch/clips-packaged/00010.srt" ||
    fail "in the jail, datesrt-clip's 00010.srt differs"
grep -q '^00010.MTS -> 00010.srt: ' "$scratch/jail-datesrt-clip.result/out" ||
    fail "in the jail, datesrt-clip wrote $(cat "$scratch/jail-datesrt-clip.result/out")"
echo "in a root without any library, both wrote the same files"
