#!/usr/bin/env bash
# Makes docs/burnt-in-date.png, the picture in the README's Recipes: builds datesrt (into
# build-picture/), runs it on examples/00001.mpls beside test clips, burns the dates into the
# first clip with the README's own burn recipe and keeps its frame at 1.5 s. Needs cmake, g++,
# python3, ffmpeg and the font the recipe names (Debian: fonts-dejavu-core).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-picture -DDATESRT_BUILD_TESTS=OFF >/dev/null
cmake --build build-picture --parallel "$(nproc)" --target datesrt
python3 tests/recipes/recipes.py picture --datesrt build-picture/datesrt --out docs/burnt-in-date.png
