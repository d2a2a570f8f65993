#!/usr/bin/env bash
# The program's own instructions per cue, counted by callgrind (repeatable, unlike times):
# builds as bench/run.sh does, lays out the benchmark's playlist at two lengths of PlayItem, the
# given one and one a tenth as long, and runs datesrt under callgrind on each, in a scratch
# directory. The difference of the two counts over the difference of their cues is the cost of
# one more cue, both files' blocks included; the fixed costs (start-up, one file per PlayItem)
# drop out of it.
#
#   bench/callgrind.sh [--items N] [--item-ms MS]      (defaults: 992 PlayItems of 300500 ms)
set -euo pipefail
cd "$(dirname "$0")/.."

items=992
item_ms=300500
while [[ $# -gt 0 ]]; do
    case $1 in
    --items) items=$2 ;;
    --item-ms) item_ms=$2 ;;
    *) echo "usage: bench/callgrind.sh [--items N] [--item-ms MS]" >&2; exit 2 ;;
    esac
    shift 2
done
command -v valgrind >/dev/null || { echo "bench/callgrind.sh needs valgrind" >&2; exit 2; }

source bench/lib/build-bench.bash
build_bench

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
program=$(pwd)/build-bench/datesrt

# Instructions of one run of datesrt on `items` PlayItems of $1 ms; prints "instructions cues".
count() {
    local ms=$1 dir=$scratch/$1
    mkdir -p "$dir"
    build-bench/bench/datesrt_bench --items "$items" --item-ms "$ms" --write-playlist "$dir/in.mpls"
    (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file="$dir/cg.out" "$program" in.mpls \
        >/dev/null 2>"$dir/valgrind.log")
    local instructions cues
    instructions=$(sed -n 's/^summary: //p' "$dir/cg.out")
    cues=$((items * (ms / 1000 + (ms % 1000 != 0))))
    echo "$instructions $cues"
}

read -r long_instructions long_cues < <(count "$item_ms")
read -r short_instructions short_cues < <(count $((item_ms / 10)))
echo "callgrind, $items PlayItems: $long_cues cues in $long_instructions instructions" \
    "($((long_instructions / long_cues)) a cue, all costs over all cues);" \
    "$short_cues cues in $short_instructions"
echo "  instructions per further cue: $(((long_instructions - short_instructions) / (long_cues - short_cues)))"
