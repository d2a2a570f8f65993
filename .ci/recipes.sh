#!/usr/bin/env bash
# CI: the README's recipes. Runs every command of its "Recipes" section, taken from the README's
# text, on short test clips named and timed like those of examples/00001.mpls, and checks what
# each made with ffprobe and ffmpeg (tests/recipes/recipes.py): the subtitle tracks and their
# cues, the burnt-in date, the joined file, the WebVTT file, and that mpv and VLC load the
# subtitle file beside the clip.
set -euo pipefail
cd "$(dirname "$0")/.."

# ffmpeg makes the clips and runs the recipes; fonts-dejavu-core has the monospace font the
# burn recipe names; mpv and VLC (its player and base plugins, without the desktop interface)
# play the clips.
source .ci/lib/install-missing.bash
source .ci/lib/shared-build.bash
install_missing cmake g++ libgtest-dev python3 ffmpeg fonts-dejavu-core mpv vlc-bin \
    vlc-plugin-base
ffmpeg -hide_banner -version | head -n 1

shared_build

python3 tests/recipes/recipes.py check --datesrt build/datesrt
