#!/usr/bin/env bash
# The benchmark, in one command: builds datesrt, the snprintf reference build and the
# benchmarks in Release (into build-bench/), then times datesrt and the reference against the
# write limit (datesrt's own output written from memory with 1 MiB write calls) and a plain cp
# of that output, on tmpfs (/dev/shm) and on the working disk (build-bench/scratch).
#
#   bench/run.sh [--items N] [--item-ms MS] [--pairs P] [--scratch DIR]...
#
# Defaults: 992 PlayItems of 300500 ms, 7 turns (--pairs) of all four. Any --scratch replaces
# both default places. JOBS sets the build's parallel jobs (default: the number of cores).
# The cue-block micro-benchmark is built alongside: build-bench/bench/format_bench.
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/lib/build-bench.bash
build_bench

args=("$@")
if [[ " ${args[*]-} " != *" --scratch "* ]]; then
    if [ -d /dev/shm ]; then
        args+=(--scratch /dev/shm/datesrt-bench)
    fi
    args+=(--scratch build-bench/scratch)
fi

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(uname -sr)"
build-bench/bench/datesrt_bench "${args[@]}"
