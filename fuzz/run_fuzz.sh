#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each of them for SECONDS seconds.
#
#   fuzz/run_fuzz.sh [-j JOBS] SECONDS [TARGET...] [-- LIBFUZZER-OPTION...]
#
# TARGET is fuzz_playlist (the input is the playlist file, with fuzz/playlist.dict) or
# fuzz_playlist_desc (the input describes a playlist) or fuzz_clip (the input is a clip for
# datesrt-clip's reader) or fuzz_dv (the input is a DV file for the DV reader); the default is
# all four, one after the other. JOBS > 1 runs
# libFuzzer's fork mode with that many worker processes and goes on after a crash. Each target
# starts from its committed seed corpus, fuzz/corpus/TARGET, and keeps what it finds in
# fuzz/out/TARGET/ (corpus/, artifacts/, fuzz.log), which is not committed and grows from run
# to run. Every crash, sanitizer report, leak, timeout or out-of-memory input is
# copied to fuzz/regressions/TARGET/, which the ordinary test suite replays; commit it with the
# fix. The script ends with status 1 when it found any such input.
#
# Environment: BUILD_DIR (default build-fuzz), OUT_DIR (default fuzz/out), CXX (default clang++).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

jobs=1
if [[ ${1:-} == -j ]]; then
    jobs=$2
    shift 2
fi
if [[ $# -lt 1 || ! $1 =~ ^[0-9]+$ ]]; then
    # The usage is the comment at the top of this file, up to its first line that is not one.
    sed -n '2,${/^#/!q;s/^# \{0,1\}//;p}' "$0"
    exit 2
fi
seconds=$1
shift
targets=()
while [[ $# -gt 0 && $1 != -- ]]; do
    targets+=("$1")
    shift
done
[[ ${1:-} == -- ]] && shift
extra=("$@")
((${#targets[@]})) || targets=(fuzz_playlist fuzz_playlist_desc fuzz_clip fuzz_dv)

build=${BUILD_DIR:-build-fuzz}
out_root=$(realpath -m "${OUT_DIR:-fuzz/out}")
CXX=${CXX:-clang++} cmake -S . -B "$build" -DDATESRT_BUILD_FUZZ=ON -DDATESRT_WERROR=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"

# The harness writes every accepted input's subtitle files into a scratch directory; keep that
# off the disk when there is a memory file system.
if [[ -z ${TMPDIR:-} && -d /dev/shm && -w /dev/shm ]]; then
    export TMPDIR=/dev/shm
fi

found=0
for target in "${targets[@]}"; do
    seeds=$root/fuzz/corpus/$target
    out=$out_root/$target
    mkdir -p "$out/corpus" "$out/artifacts" "$root/fuzz/regressions/$target"
    [[ -d $seeds ]] && cp -n "$seeds"/* "$out/corpus/" 2>/dev/null || true
    options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$out/artifacts/")
    [[ $target == fuzz_playlist ]] && options+=(-dict="$root/fuzz/playlist.dict")
    # A clip reaches the reorder window, the scratch file of the runs and the writer only past
    # some frames and some thousand runs: inputs up to 1 MiB (the seed of 4,200 runs is 833 KiB).
    [[ $target == fuzz_clip ]] && options+=(-max_len=1048576)
    # A raw DV frame of 625/50 is 144,000 bytes: room for two.
    [[ $target == fuzz_dv ]] && options+=(-max_len=300000)
    ((jobs > 1)) && options+=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
    before=$(find "$out/artifacts" -type f | wc -l)

    echo "== $target: $seconds s, $jobs job(s)"
    echo "   $build/fuzz/$target ${options[*]} ${extra[*]} $out/corpus"
    set +e
    "$build/fuzz/$target" "${options[@]}" "${extra[@]}" "$out/corpus" 2>&1 | tee "$out/fuzz.log" |
        grep --line-buffered -E 'INITED|pulse|DONE|^#[0-9]+: cov|ERROR|SUMMARY|promise|stat::'
    status=${PIPESTATUS[0]}
    set -e

    # The coverage of the whole corpus as one process sees it (fork mode counts differently).
    "$build/fuzz/$target" -runs=0 "$out/corpus" 2>&1 | grep -E 'INITED' |
        sed "s/^/   corpus coverage: /" || true

    after=$(find "$out/artifacts" -type f | wc -l)
    if ((after > before)) || ((status != 0)); then
        found=1
        cp -n "$out/artifacts"/* "$root/fuzz/regressions/$target/" 2>/dev/null || true
        echo "!! $target found $((after - before)) failing input(s) (status $status);" \
            "copied to fuzz/regressions/$target/"
    fi
done
exit "$found"
