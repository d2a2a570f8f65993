#!/usr/bin/env bash
# CI: the README's and the manual page's texts against the program (.ci/lib/readme_texts.py):
# every console message of src/driver/messages.cpp, decoded from Shift_JIS, is in the README's
# message table and the manual page's DIAGNOSTICS, and every console example of the README is
# what its command prints on the sample playlist, or datesrt-clip's on the example clip that
# tests/make_readme_clip.cpp writes with the test clip writer (ffmpeg encodes its picture and sound).
set -euo pipefail
cd "$(dirname "$0")/.."

# libc-bin brings iconv, which converts the examples' messages as the README does.
source .ci/lib/install-missing.bash
source .ci/lib/shared-build.bash
install_missing cmake g++ libgtest-dev python3 libc-bin coreutils ffmpeg

shared_build
cmake --build build --target make_readme_clip

python3 .ci/lib/readme_texts.py --datesrt build/datesrt --datesrt-clip build/datesrt-clip \
    --make-clip build/tests/make_readme_clip
