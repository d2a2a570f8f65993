#!/usr/bin/env bash
# The DV benchmark: a 1 GB DV file of 525/60 frames, raw and as a type 2 AVI, from the page
# cache, read by the DV reader alone (dv_read) and by datesrt-clip, timed against a plain read
# of the same file (cat into /dev/null); and the maximum resident memory of each on a small
# file and on the large one. The files are made once by the test DV writer (bench/make_dv.cpp)
# into the scratch folder. Prints figures; judges none.
#
# The times are taken in turns: each turn is one hyperfine call that runs each command three
# times after a warm-up run, in an order that turns round from turn to turn, and a ratio of
# medians is taken within its turn; the figures are the medians of the turns' ratios, with
# their quartiles. On a
# machine shared with other work, one hyperfine call of all of one command's runs before the
# next's moves the ratio with the machine's load between them.
#
#   bench/dv_bench.sh [--megabytes MB] [--turns N] [--scratch DIR]
#
# Defaults: 1000 MB, 11 turns, build-dv-bench/scratch. JOBS sets the build's parallel jobs
# (default 4). Needs hyperfine, python3 and GNU time.
set -euo pipefail
cd "$(dirname "$0")/.."

megabytes=1000
turns=11
build="build-dv-bench"
scratch=$build/scratch
while [[ $# -gt 0 ]]; do
    case $1 in
    --megabytes) megabytes=$2; shift 2 ;;
    --turns) turns=$2; shift 2 ;;
    --scratch) scratch=$2; shift 2 ;;
    *) sed -n '2,${/^#/!q;s/^# \{0,1\}//;p}' "$0"; exit 2 ;;
    esac
done

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDATESRT_BUILD_BENCH=ON \
    -DDATESRT_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --parallel "${JOBS:-4}" --target datesrt-clip make_dv dv_read >/dev/null
program=$(realpath "$build/datesrt-clip")
reader=$(realpath "$build/bench/dv_read")
make_dv=$(realpath "$build/bench/make_dv")

mkdir -p "$scratch/run"
scratch=$(realpath "$scratch")
for kind in dv avi; do
    [[ -f $scratch/small.$kind ]] || "$make_dv" "$scratch/small.$kind" 12 "$kind"
    [[ -f $scratch/large-$megabytes.$kind ]] ||
        "$make_dv" "$scratch/large-$megabytes.$kind" "$megabytes" "$kind"
done
cd "$scratch/run"

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(uname -sr)"
# datesrt-clip takes DV once it knows the containers; until then the reader alone is timed.
clip_reads_dv=0
if "$program" -o . "$scratch/small.dv" >/dev/null 2>&1; then
    clip_reads_dv=1
fi

for kind in dv avi; do
    large=$scratch/large-$megabytes.$kind
    echo "== $kind: $(stat -c %s "$large") bytes; $("$reader" "$large")"
    names=(cat dv_read)
    commands=("cat '$large'" "'$reader' '$large'")
    if ((clip_reads_dv)); then
        names+=(datesrt-clip)
        commands+=("'$program' -o . '$large'")
    fi
    rm -f turn-"$kind"-*.json
    for ((turn = 0; turn < turns; turn++)); do
        args=()
        for ((i = 0; i < ${#names[@]}; i++)); do
            j=$(((i + turn) % ${#names[@]}))
            args+=(--command-name "${names[j]}" "${commands[j]}")
        done
        hyperfine -N --style none --warmup 1 --runs 3 --export-json "turn-$kind-$turn.json" \
            "${args[@]}" >/dev/null
    done
    python3 - "$kind" turn-"$kind"-*.json <<'PY'
import json
import statistics
import sys
kind, paths = sys.argv[1], sys.argv[2:]
ratios = {}
for path in paths:
    times = {r["command"]: r["median"] for r in json.load(open(path))["results"]}
    for name, time in times.items():
        if name != "cat":
            ratios.setdefault(name, []).append(time / times["cat"])
print(f"{kind}: {len(paths)} turns")
for name, values in ratios.items():
    q1, median, q3 = statistics.quantiles(values, n=4)
    print(f"{kind}: {name} / cat: median {median:.3f} (quartiles {q1:.3f}-{q3:.3f}, "
          f"range {min(values):.3f}-{max(values):.3f}) (target: at most 1.10)")
PY
    for file in "$scratch/small.$kind" "$large"; do
        for tool in "$reader" $( ((clip_reads_dv)) && echo "$program"); do
            args=("$file")
            [[ $tool == "$program" ]] && args=(-o . "$file")
            rss=$(/usr/bin/time -f %M "$tool" "${args[@]}" 2>&1 >/dev/null | tail -1)
            echo "$kind: $(basename "$tool") on $(basename "$file"): maximum resident memory $rss KiB"
        done
    done
done
