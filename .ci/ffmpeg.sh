#!/usr/bin/env bash
# A real player's parser reads what we write: installs ffmpeg when missing and runs just the
# tests in which ffmpeg reads "playlist.srt" and item subtitle files and must see every cue we
# wrote, without a warning. Without ffmpeg those tests skip locally (fail under CI=true); here
# they must run. CI runs them in the whole suite (.ci/run); this is for running them alone.
set -euo pipefail
cd "$(dirname "$0")/.."

source .ci/lib/install-missing.bash
source .ci/lib/shared-build.bash
source .ci/lib/file-size-limit.bash
install_missing cmake g++ libgtest-dev ffmpeg
ffmpeg -hide_banner -version | head -n 1

shared_build

# CI=true: a test that finds ffmpeg missing fails, so ctest's status says that all of them ran.
(limit_file_size && CI=true ctest --test-dir build --output-on-failure --no-tests=error -R '/FfmpegReads\.')
