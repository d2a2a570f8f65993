#!/usr/bin/env bash
# The benchmark, in one command: builds datesrt, the snprintf reference build and the
# benchmarks in Release (into build-bench/), then, on tmpfs (/dev/shm) and on the working disk
# (build-bench/scratch):
#
# - single runs at four sizes (a typical card of 50 clips of 3 min, 992 clips of 300.5 s,
#   4 clips of 26.5 h, one recording split into 200 clips of 15 min), timed by hyperfine against
#   the floor measured in the same turns: the spawn of a static no-op program plus the write
#   limit (datesrt's own output written from memory with 1 MiB write calls, timed inside
#   datesrt_bench, where the bytes were loaded beforehand). It prints each ratio and where the
#   time beyond the floor goes: loading the shared C library (a dynamically linked no-op's spawn
#   less the static one's), start-up, page faults, the program's own work per cue and the
#   kernel's copying; in brackets, the ratio against the floor with the dynamic no-op's spawn,
#   which no program linked against the shared C library can go below;
# - the archive: 200 typical cards in 200 folders, one datesrt process each, one at a time and
#   nproc at a time, started by datesrt_archive_bench itself, against the floor of the same
#   cards (the static no-op started as many times, the same files written from memory).
#
# Each turn of a single run is one hyperfine call that times every program RUNS times (after a
# warm-up run), each run in an emptied folder (hyperfine's --prepare), in an order that turns
# round from turn to turn, and the write limit as many times; a turn's figure is the median of
# its runs, a ratio is taken within each turn, and the figures printed are the medians over the
# turns, with the quartiles of the turns' ratios. Everything but the archive's nproc runs is pinned
# to one processor (taskset; --cpu N, or none; by default the allowed one that was idle the most
# over a second before the start).
#
#   bench/run.sh [--size card|many|long|split]... [--archive] [options]
#   bench/run.sh --items N --item-ms MS [--one-recording] [options]
#   bench/run.sh --split-vs-separate [--items N] [--item-ms MS] [options]
#
# Options: --turns T (default 21), --runs R (runs of each program a turn, default 1),
# --scratch DIR (repeatable; replaces both default places), --cpu N|none, --baseline PATH
# (another datesrt build, timed in the same turns and the same archive turns: it must write the
# same bytes), --cards N and --archive-turns T (default 200 and 11), --archive-sync (sync the file
# system after emptying the archive's folders, before each timed phase), --archive-over (each
# phase writes over the files the phase before left, as a second run over an archive does). With --size or
# --items, the archive runs only if --archive is given; --archive alone runs only the archive.
# JOBS sets the build's parallel jobs (default: the number of cores); BENCH_KEEP=1 keeps the
# working folders of the single runs, their figures among them. The cue-block
# micro-benchmark is built alongside: build-bench/bench/format_bench.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    sed -n 's/^#   //p' "$0" >&2
    echo "bench/run.sh: $1" >&2
    exit 2
}

command -v hyperfine >/dev/null || { echo "bench/run.sh needs hyperfine" >&2; exit 2; }
command -v jq >/dev/null || { echo "bench/run.sh needs jq" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "bench/run.sh needs GNU time (/usr/bin/time)" >&2; exit 2; }

# name, PlayItems, milliseconds each, one recording (1) or one each (0), what it is
declare -A standard=(
    [card]="card 50 180000 0 a typical card: 50 clips of 3 min"
    [many]="many 992 300500 0 992 clips of 300.5 s"
    [long]="long 4 95400000 0 4 clips of 26.5 h"
    [split]="split 200 900000 1 one recording split into 200 clips of 15 min"
)
sizes=()
items="" item_ms="" one_recording=0 split_vs_separate=0 archive=""
turns=21 runs=1 cpu=auto baseline="" cards=200 archive_turns=11 archive_flags=()
scratch=()
while [[ $# -gt 0 ]]; do
    case $1 in
    --size) [ -n "${standard[${2-}]-}" ] || usage "unknown size ${2-}"; sizes+=("${standard[$2]}"); shift ;;
    --items) items=$2; shift ;;
    --item-ms) item_ms=$2; shift ;;
    --one-recording) one_recording=1 ;;
    --split-vs-separate) split_vs_separate=1 ;;
    --archive) archive=1 ;;
    --archive-sync) archive_flags+=(--sync) ;;
    --archive-over) archive_flags+=(--over) ;;
    --turns) turns=$2; shift ;;
    --runs) runs=$2; shift ;;
    --scratch) scratch+=("$2"); shift ;;
    --cpu) cpu=$2; shift ;;
    --baseline) baseline=$(realpath "$2"); shift ;;
    --cards) cards=$2; shift ;;
    --archive-turns) archive_turns=$2; shift ;;
    *) usage "unknown option $1" ;;
    esac
    shift
done
for number in "$turns" "$runs" "$cards" "$archive_turns" ${items:+"$items"} ${item_ms:+"$item_ms"}; do
    [[ $number =~ ^[0-9]+$ && $number -ge 0 ]] || usage "not a number: $number"
done
[ "$turns" -ge 1 ] && [ "$runs" -ge 1 ] || usage "at least one turn of one run"
if [ "$split_vs_separate" = 1 ]; then
    [ ${#sizes[@]} = 0 ] && [ "$one_recording" = 0 ] && [ -z "$archive" ] ||
        usage "--split-vs-separate takes --items and --item-ms only"
    # 992 recordings are as many as a scene table holds: its size is a 16-bit field.
    items=${items:-992} item_ms=${item_ms:-180500}
elif [ -n "$items$item_ms" ]; then
    [ -n "$items" ] && [ -n "$item_ms" ] && [ ${#sizes[@]} = 0 ] ||
        usage "--items and --item-ms go together, in place of --size"
    what="$items clips of $(awk -v ms="$item_ms" 'BEGIN { printf "%.3f", ms / 1000 }') s"
    [ "$one_recording" = 1 ] && what+=", one recording"
    sizes+=("custom $items $item_ms $one_recording $what")
elif [ "$one_recording" = 1 ]; then
    usage "--one-recording goes with --items and --item-ms"
elif [ ${#sizes[@]} = 0 ]; then
    if [ -z "$archive" ]; then
        sizes=("${standard[card]}" "${standard[many]}" "${standard[long]}" "${standard[split]}")
        archive=1
    fi
fi
if [ ${#scratch[@]} = 0 ]; then
    # A folder of this run's own on tmpfs: runs from other work trees may share /dev/shm.
    if [ -d /dev/shm ]; then
        shm=$(mktemp -d /dev/shm/datesrt-bench.XXXXXX)
        trap 'rm -rf "$shm"' EXIT
        scratch+=("$shm")
    fi
    scratch+=(build-bench/scratch)
fi

source bench/lib/build-bench.bash
build_bench

built=$(pwd)/build-bench
program=$built/datesrt
reference=$built/bench/datesrt_snprintf
into_null=$built/bench/datesrt_into_null
noop=$built/bench/datesrt_bench_noop
dynamic_noop=$built/bench/datesrt_bench_dynamic_noop
tool=$built/bench/datesrt_bench
archive_tool=$built/bench/datesrt_archive_bench

# Of the processors this shell may use, the one that was idle the most over a second
# (/proc/stat: a line "cpuN user nice system idle ..." each), and of those within 2 % of it the
# one that has served the fewest interrupts (/proc/interrupts: a header of CPUn names, then a
# line per source with a count for each). Other programs share the machine: a processor that
# one of them keeps busy slows a pinned run down by half and more; and on the VM of the README's
# figures one processor takes the disk's interrupts, and runs pinned there moved more.
quietest_cpu() {
    local allowed before
    allowed=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
    before=$(grep '^cpu[0-9]' /proc/stat)
    sleep 1
    { echo "$before"; echo; grep '^cpu[0-9]' /proc/stat; echo; cat /proc/interrupts; } | awk -v allowed="$allowed" '
        BEGIN {
            n = split(allowed, ranges, ",")
            for (i = 1; i <= n; i++) {
                split(ranges[i], ends, "-")
                for (c = ends[1]; c <= (ends[2] == "" ? ends[1] : ends[2]); c++) ok[c] = 1
            }
        }
        /^$/ { part++; next }
        part < 2 { idle[substr($1, 4) + 0] += (part ? 1 : -1) * ($5 + $6); next }
        !header++ { for (i = 1; i <= NF; i++) column[i] = substr($i, 4) + 0; cpus = NF; next }
        { for (i = 1; i <= cpus && $(i + 1) ~ /^[0-9]+$/; i++) served[column[i]] += $(i + 1) }
        END {
            most = -1
            for (c in ok) if (idle[c] > most) most = idle[c]
            best = -1
            for (c in ok)
                if (idle[c] >= 0.98 * most && (best < 0 || served[c] < served[best])) best = c
            print best
        }'
}
if [ "$cpu" = auto ]; then
    cpu=$(quietest_cpu)
fi
if [ "$cpu" = none ]; then
    pin=()
    echo "not pinned: the programs run on any processor"
else
    pin=(taskset -c "$cpu")
    echo "pinned to processor $cpu with every program it starts (but the archive's $(nproc) at a time)"
fi
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(uname -sr); $(hyperfine --version)"

file_system() {
    case $(stat -f -c %T "$1") in
    tmpfs) echo tmpfs ;;
    ext2/ext3) echo ext4 ;; # stat names ext4 by its magic, which all three share
    *) stat -f -c %T "$1" ;;
    esac
}

median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One turn: hyperfine times each "name|prepare|command" of the array named $3 in the working
# directory $2, the commands in an order turned round by the turn's number; appends
# "turn name median" lines to $figures.
hyperfine_turn() {
    local turn=$1 dir=$2
    local -n list=$3
    local count=${#list[@]} k args=()
    for ((k = 0; k < count; k++)); do
        local entry=${list[$(((k + turn) % count))]}
        local name=${entry%%|*} rest=${entry#*|}
        args+=(-n "$name" --prepare "${rest%%|*}" "${rest#*|}")
    done
    # Its warnings (outliers, a slow first run) go to a file: the medians are made for them.
    (cd "$dir" && "${pin[@]}" hyperfine -N --style none --warmup 1 --runs "$runs" \
        --export-json "$work/turn.json" "${args[@]}" 2>"$work/hyperfine.log") ||
        { cat "$work/hyperfine.log" >&2; return 1; }
    jq -r --arg turn "$turn" '.results[] | "\($turn) \(.command) \(.median)"' "$work/turn.json" \
        >>"$figures"
}

# The write limit's R runs of a turn: into an emptied folder, or into /dev/null (--into-null).
write_limit_turn() {
    local turn=$1 name=$2
    shift 2
    "${pin[@]}" "$tool" --write-limit "$expected" "$@" --runs "$runs" | median |
        sed "s/^/$turn $name /" >>"$figures"
}

# Faults and peak RSS of one run of `command...` in an emptied $run, by GNU time: "faults KiB".
faults_and_rss() {
    find "$run" -mindepth 1 -delete
    (cd "$run" && "${pin[@]}" /usr/bin/time -f '%R %M' -o "$work/time" "$@" >/dev/null)
    cat "$work/time"
}

bench_size() {
    local root=$1 name=$2 items=$3 item_ms=$4 one=$5 what=$6
    local fs
    fs=$(file_system "$root")
    work=$root/$name
    run=$work/run expected=$work/expected
    local input=$work/input limit=$work/limit referenceOut=$work/reference
    [ -n "${BENCH_KEEP-}" ] || rm -rf "$work"
    mkdir -p "$run" "$expected" "$input" "$limit" "$referenceOut"
    local recording=()
    [ "$one" = 1 ] && recording=(--one-recording)
    "$tool" --write-playlist "$input/bench.mpls" --items "$items" --item-ms "$item_ms" "${recording[@]}"
    "$tool" --write-playlist "$input/empty.mpls" --items 0 --item-ms 0
    echo "$what ($name), $fs"
    summary_name="$name $fs"

    # A first run of each build, untimed: it warms the caches and shows that the builds write
    # the same bytes, so the write limit, made from datesrt's output, is the floor of each.
    local status=0
    (cd "$expected" && "$program" "$input/bench.mpls" >/dev/null) || status=$?
    if [ "$status" != 0 ]; then
        echo "  REFUSED: datesrt ended with status $status on this playlist; size skipped"
        summary+=("$(printf '  %-6s %-6s refused by this datesrt, skipped' "$name" "$fs")")
        rm -rf "$work"
        return
    fi
    local others=("$reference") same=yes
    [ -n "$baseline" ] && others+=("$baseline")
    for other in "${others[@]}"; do
        find "$referenceOut" -mindepth 1 -delete
        (cd "$referenceOut" && "$other" "$input/bench.mpls" >/dev/null)
        diff -rq "$expected" "$referenceOut" >/dev/null || same=NO
    done

    local reset="find . -mindepth 1 -delete"
    specs=(
        "noop|true|$noop"
        "dynamic-noop|true|$dynamic_noop"
        "zero|$reset|$program $input/empty.mpls"
        "datesrt|$reset|$program $input/bench.mpls"
        "reference|$reset|$reference $input/bench.mpls"
    )
    [ -n "$baseline" ] && specs+=("baseline|$reset|$baseline $input/bench.mpls")
    # The build that opens /dev/null for each output file (datesrt_into_null), in an emptied
    # folder as the others: the program refuses links at its output names.
    # shellcheck disable=SC2034 # hyperfine_turn takes it by name
    null_specs=("into-null|$reset|$into_null $input/bench.mpls")
    figures=$work/figures
    : >"$figures"
    for ((turn = 1; turn <= turns; turn++)); do
        if ((turn % 2)); then
            hyperfine_turn "$turn" "$run" specs
            hyperfine_turn "$turn" "$run" null_specs
            write_limit_turn "$turn" write-limit "$limit"
            write_limit_turn "$turn" write-limit-into-null "$limit" --into-null
        else
            write_limit_turn "$turn" write-limit-into-null "$limit" --into-null
            write_limit_turn "$turn" write-limit "$limit"
            hyperfine_turn "$turn" "$run" null_specs
            hyperfine_turn "$turn" "$run" specs
        fi
    done
    local faults=() zero_faults=() rss=0 zero_rss=0 f m
    for _ in 1 2 3; do
        read -r f m < <(faults_and_rss "$program" "$input/bench.mpls")
        faults+=("$f") && ((m > rss)) && rss=$m
        read -r f m < <(faults_and_rss "$program" "$input/empty.mpls")
        zero_faults+=("$f") && ((m > zero_rss)) && zero_rss=$m
    done

    awk -v turns="$turns" -v runs="$runs" -v same="$same" \
        -v files="$(find "$expected" -type f | wc -l)" -v bytes="$(du -sb "$expected" | cut -f1)" \
        -v cues="$((items * (item_ms / 1000 + (item_ms % 1000 != 0))))" \
        -v fault_cost="$fault_cost" -v rss="$rss" -v zero_rss="$zero_rss" \
        -v faults="$(printf '%s\n' "${faults[@]}" | median)" \
        -v zero_faults="$(printf '%s\n' "${zero_faults[@]}" | median)" \
        -v summary="$summary_name" -v summary_file="$work/summary" \
        -f bench/lib/single-run.awk "$figures"
    summary+=("$(cat "$work/summary")")
    if [ "$same" != yes ]; then
        echo "bench/run.sh: another build wrote other bytes than datesrt (kept in $work)" >&2
        exit 1
    fi
    [ -n "${BENCH_KEEP-}" ] || rm -rf "$work"
}

# One recording split into the clips against as many recordings of a clip each: the same cues
# and files, the clocks carried from clip to clip in the first. Prints the time a cue of each,
# beyond a run of no PlayItems, and the ratio of the two.
split_vs_separate() {
    local root=$1
    work=$root/split-vs-separate
    run=$work/run
    local input=$work/input
    [ -n "${BENCH_KEEP-}" ] || rm -rf "$work"
    mkdir -p "$run" "$input"
    "$tool" --write-playlist "$input/split.mpls" --items "$items" --item-ms "$item_ms" --one-recording
    "$tool" --write-playlist "$input/separate.mpls" --items "$items" --item-ms "$item_ms"
    "$tool" --write-playlist "$input/empty.mpls" --items 0 --item-ms 0
    echo "$items clips of $(awk -v ms="$item_ms" 'BEGIN { printf "%.3f", ms / 1000 }') s, one recording against one recording each, $(file_system "$root")"
    local playlist status
    for playlist in split separate; do
        status=0
        (cd "$run" && "$program" "$input/$playlist.mpls" >/dev/null) || status=$?
        if [ "$status" != 0 ]; then
            echo "  REFUSED: datesrt ended with status $status on the $playlist playlist; skipped"
            rm -rf "$work"
            return
        fi
    done
    local reset="find . -mindepth 1 -delete"
    specs=(
        "zero|$reset|$program $input/empty.mpls"
        "split|$reset|$program $input/split.mpls"
        "separate|$reset|$program $input/separate.mpls"
    )
    figures=$work/figures
    : >"$figures"
    for ((turn = 1; turn <= turns; turn++)); do
        hyperfine_turn "$turn" "$run" specs
    done
    awk -v turns="$turns" -v runs="$runs" -v files="$(find "$run" -type f | wc -l)" \
        -v cues="$((items * (item_ms / 1000 + (item_ms % 1000 != 0))))" '
        { t[$2, $1] = $3 }
        END {
            for (i = 1; i <= turns; i++) {
                s[i] = (t["split", i] - t["zero", i]) * 1e9 / cues
                e[i] = (t["separate", i] - t["zero", i]) * 1e9 / cues
                r[i] = t["split", i] / t["separate", i]
            }
            printf "  %d cues, %d files each; medians of %d turns of %d runs, beyond a run of no PlayItems:\n", cues, files, turns, runs
            printf "    one recording    %6.1f ns a cue\n", med(s, turns)
            printf "    separate ones    %6.1f ns a cue\n", med(e, turns)
            printf "    whole runs, one recording / separate ones: %.3f\n", med(r, turns)
        }
        function med(v, n,   i, j, x) {
            for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { x = v[j]; v[j] = v[j - 1]; v[j - 1] = x }
            return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        }' "$figures"
    [ -n "${BENCH_KEEP-}" ] || rm -rf "$work"
}

# The archive on one file system: one at a time, pinned, then nproc at a time, free.
bench_archive() {
    local root=$1 programs=(--program "datesrt=$program")
    [ -n "$baseline" ] && programs+=(--program "baseline=$baseline")
    local common=(--root "$root/archive" "${programs[@]}" --noop "$noop" --cards "$cards"
        --turns "$archive_turns" "${archive_flags[@]}")
    local fs jobs
    fs=$(file_system "$root")
    echo "archive of $cards typical cards (50 clips of 3 min), one process each, $fs"
    for jobs in 1 "$(nproc)"; do
        if [ "$jobs" = 1 ]; then
            "${pin[@]}" "$archive_tool" "${common[@]}" --jobs 1
        else
            "$archive_tool" "${common[@]}" --jobs "$jobs"
        fi | tee "$root/archive.out"
        summary+=("$(awk -v what="archive $fs" -v jobs="$jobs" '$1 == "datesrt" && $4 == "/" {
            printf "  %-13s %5s (%s)  %s a second, %d at a time\n", what, $6, substr($7, 2, length($7) - 2), $2, jobs
        }' "$root/archive.out")")
        rm "$root/archive.out"
    done
}

summary=()
fault_cost=$("${pin[@]}" "$tool" --fault-cost)
for root in "${scratch[@]}"; do
    mkdir -p "$root"
    root=$(realpath "$root")
    if [ "$split_vs_separate" = 1 ]; then
        split_vs_separate "$root"
        continue
    fi
    for size in "${sizes[@]}"; do
        read -r name size_items size_ms one what <<<"$size"
        bench_size "$root" "$name" "$size_items" "$size_ms" "$one" "$what"
    done
    [ -n "$archive" ] && bench_archive "$root"
done
if [ ${#summary[@]} -gt 0 ]; then
    echo "summary: datesrt / floor (spawn of a static no-op + write limit), the quartiles of the"
    echo "turns' ratios, and in brackets against the floor with the C library's start (a dynamic no-op's)"
    printf '%s\n' "${summary[@]}"
fi
