#!/usr/bin/env bash
# The DV benchmark: a 1 GB DV file of 525/60 frames, raw and as a type 2 AVI, from the page
# cache, read by the DV reader alone (dv_read) and by datesrt-clip, timed against a plain read
# of the same file (cat into /dev/null) in the same hyperfine run; and the maximum resident
# memory of each on a small file and on the large one. The files are made once by the test DV
# writer (bench/make_dv.cpp) into the scratch folder. Prints figures; judges none.
#
#   bench/dv_bench.sh [--megabytes MB] [--runs N] [--scratch DIR]
#
# Defaults: 1000 MB, 10 runs, build-dv-bench/scratch. JOBS sets the build's parallel jobs
# (default 4). Needs hyperfine, python3 and GNU time.
set -euo pipefail
cd "$(dirname "$0")/.."

megabytes=1000
runs=10
build=build-dv-bench
scratch=$build/scratch
while [[ $# -gt 0 ]]; do
    case $1 in
    --megabytes) megabytes=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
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
    commands=(--command-name cat "cat '$large'" --command-name dv_read "'$reader' '$large'")
    ((clip_reads_dv)) && commands+=(--command-name datesrt-clip "'$program' -o . '$large'")
    hyperfine --warmup 2 --runs "$runs" --export-json "times-$kind.json" "${commands[@]}"
    python3 - "times-$kind.json" "$kind" <<'PY'
import json
import sys
path, kind = sys.argv[1:]
results = {r["command"]: r for r in json.load(open(path))["results"]}
cat = results["cat"]
for name in ("dv_read", "datesrt-clip"):
    if name in results:
        r = results[name]
        print(f"{kind}: {name} / cat: mean {r['mean'] / cat['mean']:.3f}, "
              f"median {r['median'] / cat['median']:.3f}, min {r['min'] / cat['min']:.3f} "
              f"(target: at most 1.10)")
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
