#!/usr/bin/env bash
# The benchmark, in one command: builds datesrt, the snprintf reference build and the
# benchmarks in Release (into build-bench/), then times whole runs of datesrt at four sizes (a
# typical card of 50 clips of 3 min, 992 clips of 300.5 s, 4 clips of 26.5 h, and one recording
# split into 200 clips of 15 min) against the floor measured in the same turns: the spawn of a
# static no-op program plus the write limit (datesrt's own output written from memory with 1 MiB
# write calls), on tmpfs (/dev/shm) and on the working disk (build-bench/scratch). It prints each
# ratio and where the time beyond the floor goes: loading the shared C library (a dynamically
# linked no-op's spawn less the static one's), start-up, page faults, the program's own work per
# cue and the kernel's copying; in brackets, the ratio against the floor with the dynamic no-op's
# spawn, which no program linked against the shared C library can go below. Everything runs on
# one processor (--cpu N or none; by default the allowed one that has served the fewest
# interrupts).
#
#   bench/run.sh [--size card|many|long|split]... [--pairs P] [--scratch DIR]...
#   bench/run.sh --items N --item-ms MS [--one-recording] [--pairs P] [--scratch DIR]...
#   bench/run.sh --split-vs-separate [--items N] [--item-ms MS] [--pairs P] [--scratch DIR]...
#
# Defaults: all four sizes, 11 turns (--pairs). --split-vs-separate times one recording split
# into N clips against N recordings of a clip each (default 992 of 180.5 s). Any --scratch
# replaces both default places. JOBS sets the build's parallel jobs (default: the number of
# cores). The cue-block micro-benchmark is built alongside: build-bench/bench/format_bench.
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
