#!/usr/bin/env bash
# CI: a real player's parser reads what we write. Installs ffmpeg when missing and runs the
# tests in which ffmpeg reads "playlist.srt" and item subtitle files and must see every cue we
# wrote, without a warning. Without ffmpeg those tests skip locally (fail under CI=true); here
# they must run.
set -euo pipefail
cd "$(dirname "$0")/.."

source .ci/lib/install-missing.bash
source .ci/lib/shared-build.bash
install_missing cmake g++ libgtest-dev ffmpeg
ffmpeg -hide_banner -version | head -n 1

shared_build

log=$(mktemp /tmp/datesrt-ffmpeg-log.XXXXXX)
trap 'rm -f "$log"' EXIT
build/tests/datesrt_tests --gtest_filter='*/FfmpegReads.*' | tee "$log"
if grep -q '^\[  SKIPPED \]' "$log" || ! grep -q '^\[  PASSED  \] [1-9]' "$log"; then
    echo "the ffmpeg tests did not all run" >&2
    exit 1
fi
