#!/usr/bin/env bash
# CI: the README's recipes. Runs every command of its "Recipes" section, taken from the README's
# text, on short test clips named and timed like those of examples/00001.mpls, and checks what
# each made with ffprobe and ffmpeg (tests/recipes/recipes.py): the subtitle tracks and their
# cues, the burnt-in date, the joined file, the WebVTT file, and that mpv and VLC load the
# subtitle file beside the clip; that the tracks marked default are shown by mpv with no
# subtitle file beside, and that the picture and the sound are marked default too; that the burn
# deinterlaces an interlaced clip; that the joins take every clip, whatever the case of its
# name, and keep each clip's sound to its PlayItem; and, on test clips of a Sony card's lengths, that the join keeps every
# clip's first picture within a picture of its first cue in playlist.srt; and, on clips dated by
# datesrt-clip, that their join keeps each clip's dates where its pictures are; and that mpv,
# told to carry its clock on over the joins of a clip of joined recordings, shows every picture
# with its own date, the cue of the clip's subtitle file at its time; and that the clip made one
# timeline by ffmpeg keeps every picture with its own date there, in plain mpv, in the Matroska
# file and burnt into the picture.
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
# make_sample writes the Sony card's playlist that the join is measured on; make_camcorder_clip
# the clips, dated, that the join of clips without their playlist runs on.
cmake --build build --target make_sample make_camcorder_clip --parallel "$(nproc)"

python3 tests/recipes/recipes.py check --datesrt build/datesrt --make-sample build/tests/make_sample \
    --make-clip build/tests/make_camcorder_clip
