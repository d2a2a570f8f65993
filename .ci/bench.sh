#!/usr/bin/env bash
# CI: builds the benchmarks with warnings fatal and gives each a quick smoke run on a tiny
# playlist, so that they keep building and running. Their figures are printed, never judged.
set -euo pipefail
cd "$(dirname "$0")/.."

source .ci/lib/install-missing.bash
source bench/lib/build-bench.bash
# hyperfine times the whole runs, jq reads its figures, GNU time takes faults and peak RSS;
# the clip benchmark encodes its clip with ffmpeg and the tests' clip writer (GoogleTest's build).
install_missing cmake g++ libbenchmark-dev valgrind hyperfine jq time ffmpeg python3 libgtest-dev

# Warnings fatal; bench/run.sh and bench/callgrind.sh below keep that setting of build-bench/.
build_bench -DDATESRT_WERROR=ON
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Three PlayItems with a remainder cue each, as three recordings and as one split across the
# three; the runs also check that the reference build writes the same bytes.
# The benchmark reports a playlist that datesrt refuses and goes on; here that is a failure.
smoke() {
    bench/run.sh "$@" --turns 1 --runs 1 --scratch "$scratch" | tee "$scratch/out"
    ! grep -q REFUSED "$scratch/out" || { echo "datesrt refused a benchmark playlist" >&2; exit 1; }
}
smoke --items 3 --item-ms 2500
smoke --items 3 --item-ms 2500 --one-recording
smoke --split-vs-separate --items 3 --item-ms 2500
# The archive of cards, three typical ones, one at a time and nproc at a time, into empty
# folders and over the files of the phase before.
smoke --archive --cards 3 --archive-turns 1
smoke --archive --archive-over --cards 3 --archive-turns 1
build-bench/bench/format_bench --benchmark_min_time=0.001
# The instruction count per cue, on PlayItems short enough for a few seconds under callgrind.
bench/callgrind.sh --items 3 --item-ms 20000
# datesrt-clip against cat, and its resident memory, on a clip of 20 MB and a folder of five
# small clips, so that the clip benchmark keeps building and running (bench/clip_bench.sh times
# 1 GB and a folder of 50 clips of 20 MB by default).
bench/clip_bench.sh --megabytes 20 --folder-clips 5 --folder-megabytes 1 --runs 2 \
    --scratch "$scratch/clip"
