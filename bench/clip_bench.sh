#!/usr/bin/env bash
# The clip benchmark: datesrt-clip on a 1 GB clip from the page cache, timed against a plain read
# of the same file (cat into /dev/null) in the same hyperfine run, and its maximum resident
# memory on a small clip (one 2-second unit, some 7 MB) and on the large one. Then a folder of
# 50 clips of 20 MB each, given as the folder (the walk, the bookkeeping of the run's files and
# the summary line included), against cat of the same files, and its memory. The clips are
# camcorder-like (1920x1080 at 24 Mb/s, B-frames, AC-3 sound, PGS, 192-byte packets, a date in every
# frame) and made once by the test clip writer (bench/make_clip.cpp, from ffmpeg's encode)
# into the scratch folder. Prints figures; judges none.
#
#   bench/clip_bench.sh [--megabytes MB] [--folder-clips N] [--folder-megabytes MB] [--runs N]
#                       [--scratch DIR]
#
# Defaults: 1000 MB, 50 clips of 20 MB, 10 runs, build-clip-bench/scratch (on the working
# disk). JOBS sets the
# build's parallel jobs (default 8). Needs ffmpeg, hyperfine, python3 and GNU time; perf, when
# there, adds the user and system time of one run of each.
set -euo pipefail
cd "$(dirname "$0")/.."

megabytes=1000
folder_clips=50
folder_megabytes=20
runs=10
build=build-clip-bench
scratch=$build/scratch
while [[ $# -gt 0 ]]; do
    case $1 in
    --megabytes) megabytes=$2; shift 2 ;;
    --folder-clips) folder_clips=$2; shift 2 ;;
    --folder-megabytes) folder_megabytes=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --scratch) scratch=$2; shift 2 ;;
    *) sed -n '2,${/^#/!q;s/^# \{0,1\}//;p}' "$0"; exit 2 ;;
    esac
done

# Release, with the tests' clip writer (make_clip links it).
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDATESRT_BUILD_BENCH=ON \
    -DDATESRT_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --parallel "${JOBS:-8}" --target datesrt-clip make_clip >/dev/null
program=$(realpath "$build/datesrt-clip")
make_clip=$(realpath "$build/bench/make_clip")

mkdir -p "$scratch/cache" "$scratch/run"
scratch=$(realpath "$scratch")
small=$scratch/small.MTS
large=$scratch/large-$megabytes.MTS
[[ -f $small ]] || "$make_clip" "$scratch/cache" "$small" 1
[[ -f $large ]] || "$make_clip" "$scratch/cache" "$large" "$megabytes"
cd "$scratch/run"

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(uname -sr)"
echo "small clip: $(stat -c %s "$small") bytes; large clip: $(stat -c %s "$large") bytes"
"$program" "$large"

# cat_vs_clip JSON LABEL TARGET CAT-COMMAND CLIP-COMMAND: hyperfine times both commands into JSON,
# then the ratios of datesrt-clip's times to cat's (lines starting with LABEL) against TARGET, and
# the user and system times.
cat_vs_clip() {
    hyperfine --warmup 2 --runs "$runs" --export-json "$1" \
        --command-name cat "$4" \
        --command-name datesrt-clip "$5"
    python3 - "$1" "$2" "$3" <<'PY'
import json
import sys
path, label, target = sys.argv[1:]
results = {r["command"]: r for r in json.load(open(path))["results"]}
cat, clip = results["cat"], results["datesrt-clip"]
print(f"{label}datesrt-clip / cat: mean {clip['mean'] / cat['mean']:.3f}, "
      f"median {clip['median'] / cat['median']:.3f}, min {clip['min'] / cat['min']:.3f} "
      f"(target: at most {target})")
print(f"{label}user time: cat {cat['user']:.3f} s, datesrt-clip {clip['user']:.3f} s; "
      f"system time: cat {cat['system']:.3f} s, datesrt-clip {clip['system']:.3f} s")
PY
}

# Both read the same file from the page cache; the warm-up runs put it there.
cat_vs_clip times.json '' 1.25 "cat '$large'" "'$program' '$large'"

for clip in "$small" "$large"; do
    rss=$(/usr/bin/time -f %M "$program" "$clip" 2>&1 >/dev/null)
    echo "maximum resident memory on $(basename "$clip"): $rss KiB (target: at most 4096)"
done
if command -v perf >/dev/null && perf stat -e task-clock true >/dev/null 2>&1; then
    for command in "cat $large" "$program $large"; do
        echo "perf stat: $command"
        perf stat -e task-clock,page-faults -- $command 2>&1 \
            >/dev/null | grep -E "task-clock|page-faults|user|sys"
    done
fi

# The folder: copies of one clip, each a file of its own (the same clip twice would be read
# once). The subtitle files go beside the clips and are replaced at every run.
folder=$scratch/folder-$folder_clips-$folder_megabytes
one=$scratch/one-$folder_megabytes.MTS
[[ -f $one ]] || "$make_clip" "$scratch/cache" "$one" "$folder_megabytes"
if [[ ! -d $folder ]]; then
    mkdir -p "$folder.new/STREAM"
    for ((i = 0; i < folder_clips; i++)); do
        cp "$one" "$(printf '%s/STREAM/%05d.MTS' "$folder.new" "$i")"
    done
    mv "$folder.new" "$folder"
fi
echo "folder: $folder_clips clips of $(stat -c %s "$one") bytes"
"$program" "$folder" >/dev/null
cat_vs_clip folder-times.json 'folder: ' 1.10 "cat '$folder'/STREAM/*.MTS" "'$program' '$folder'"
rss=$(/usr/bin/time -f %M "$program" "$folder" 2>&1 >/dev/null | tail -n 1)
echo "maximum resident memory on the folder of $folder_clips clips: $rss KiB" \
    "(target: at most 4096 and the clips' names)"
