#!/usr/bin/env bash
# CI: the safety checks, after the main test suite (.ci/run):
#   1. the whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer (g++);
#   2. clang-tidy (.clang-tidy), cppcheck (.cppcheck-suppressions) and the clang-format check;
#   3. each libFuzzer target for 30 s on its seed corpus; the clang build of the targets is
#      sanitized too, and its test suite runs as well: the suite's one clang++ build, warnings
#      fatal.
# Every step must pass; a fuzz input that fails lands in fuzz/regressions/ (see fuzz/run_fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

source .ci/lib/install-missing.bash
source .ci/lib/file-size-limit.bash
install_missing cmake g++ clang clang-tidy clang-format cppcheck libgtest-dev
# The sanitizer and libFuzzer runtimes of the installed clang, by its major version as the
# compiler itself states it.
clang_major=$(echo __clang_major__ | clang++ -E -P -x c++ - | tr -d '[:space:]')
[[ $clang_major =~ ^[0-9]+$ ]] || { echo "clang++ gave no major version: $clang_major" >&2; exit 1; }
install_missing "libclang-rt-$clang_major-dev"
jobs=$(nproc)

echo "== sanitizer build: ASan + UBSan, whole test suite"
cmake -S . -B build-sanitize -DDATESRT_SANITIZE=ON -DDATESRT_WERROR=ON
cmake --build build-sanitize --parallel "$jobs"
(limit_file_size && ctest --test-dir build-sanitize --output-on-failure --parallel "$jobs")

echo "== clang-format"
git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format --dry-run -Werror

echo "== cppcheck"
cppcheck --library=googletest --enable=warning,style,performance,portability --std=c++20 \
    --inline-suppr --suppressions-list=.cppcheck-suppressions --error-exitcode=1 -q \
    -I include -I src -I tests -I fuzz src fuzz tests

echo "== clang-tidy"
CXX=clang++ cmake -S . -B build-tidy -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
run-clang-tidy -p build-tidy -quiet -j "$jobs" "$(pwd)/(src|fuzz|tests)/" >build-tidy/clang-tidy.log 2>&1 || {
    cat build-tidy/clang-tidy.log
    exit 1
}

echo "== fuzz targets, 30 s each"
BUILD_DIR=build-fuzz bash fuzz/run_fuzz.sh 30
echo "== the test suite of the clang fuzz build (ASan + UBSan)"
cmake --build build-fuzz --parallel "$jobs"
(limit_file_size && ctest --test-dir build-fuzz --output-on-failure --parallel "$jobs")
