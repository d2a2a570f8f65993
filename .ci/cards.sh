#!/usr/bin/env bash
# CI: the README's shell commands for a card, taken from its text and run as they are written
# there, with dash (Debian's sh) and with bash:
# - datesrt_utf8, the way to read the messages on a UTF-8 terminal, on a playlist whose path is
#   UTF-8 with Japanese letters, good and refused: every message arrives, in UTF-8, and the
#   status is datesrt's (0 and 255);
# - the batch loop over a card's playlists (.MPL and .mpls names, one of them refused): the good
#   ones get their folders with the reference files, the refused one is named and leaves no
#   folder, the status is 1; with nothing refused it is 0; with no playlist nothing happens;
# - the step after it, which copies the clips' subtitle files into STREAM beside the clips, and
#   leaves each playlist.srt where it was and a clip that no playlist lists without a file;
# - the archive recipe over several cards, one datesrt a playlist, in parallel: the good
#   playlists' folders, the refused one named with its messages in UTF-8 and without a folder,
#   status 123, then 0 with nothing refused; and how many playlists a second it runs, against
#   one at a time (the README's figure).
set -euo pipefail
cd "$(dirname "$0")/.."

# dash is the POSIX sh the commands must run in; libc-bin brings iconv.
source .ci/lib/install-missing.bash
source .ci/lib/shared-build.bash
source .ci/lib/readme.bash
install_missing cmake g++ libgtest-dev dash bash libc-bin findutils bc

fail() {
    echo "cards test: $*" >&2
    exit 1
}

shared_build
# make_sample writes the Sony card's playlist that the archive's figure is timed on.
cmake --build build --target make_sample --parallel "$(nproc)"

utf8_function=$(readme_block datesrt-utf8)
batch_loop=$(readme_block batch-sh)
beside_clips=$(readme_block beside-clips)
archive=$(readme_block archive)

scratch=$(mktemp -d /tmp/datesrt-cards.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
# The README's commands call the program by name; the terminal is UTF-8.
export PATH=$PWD/build:$PATH LC_ALL=C.UTF-8
reference=$PWD/tests/reference/worked_example
sample=$PWD/examples/00001.mpls

# What a refused playlist prints after the file-name line, in UTF-8: "This is not a playlist
# file!! The processing ends."
refusal='プレイリストファイルではありません！!　処理を終了します。'
# The sample's messages in UTF-8, without their CRs; line 2 is the file-name line.
expected=$(iconv -f CP932 -t UTF-8 "$reference/console.txt" | tr -d '\r')
[ "$(sed -n 2p <<<"$expected")" = ' 指定のファイル名は、[00001.mpls]です。' ] ||
    fail "the reference console's second line is not the file-name line"

# A playlist refused as not a playlist: the sample with its "MPLS" magic overwritten.
refused_playlist() {
    cp "$sample" "$1"
    printf 'XXXX' | dd of="$1" conv=notrunc status=none
}

# run_sh SHELL DIR COMMANDS...: the commands, one after the other, run by SHELL in DIR; sets
# out (standard output without CRs), err (standard error) and status.
run_sh() {
    local shell=$1 dir=$2
    shift 2
    status=0
    (cd "$dir" && "$shell" -c "$(printf '%s\n' "$@")" >"$scratch/out" 2>"$scratch/err") ||
        status=$?
    out=$(tr -d '\r' <"$scratch/out")
    err=$(cat "$scratch/err")
}

# stream_folder DIR: a STREAM folder with the sample's clips (their bytes do not matter here)
# and a clip that its playlist does not list.
stream_folder() {
    mkdir -p "$1"
    local clip
    for clip in 00001 00002 00003 00004; do
        echo "clip $clip" >"$1/$clip.MTS"
    done
}

# expect_beside_clips DIR: the sample's subtitle files beside its clips in DIR, as the
# reference, and none for the clip it does not list nor playlist.srt.
expect_beside_clips() {
    [ "$(ls "$1" | tr '\n' ' ')" = "00001.MTS 00001.srt 00002.MTS 00002.srt 00003.MTS 00003.srt 00004.MTS " ] ||
        fail "$1 holds: $(ls "$1")"
    local name
    for name in 00001.srt 00002.srt 00003.srt; do
        cmp "$1/$name" "$reference/$name" || fail "$1/$name differs from the reference"
    done
}

# The files a good run of the sample writes, as the reference.
expect_reference_files() {
    [ "$(ls "$1" | tr '\n' ' ')" = "00001.srt 00002.srt 00003.srt playlist.srt " ] ||
        fail "$1 holds: $(ls "$1")"
    local name
    for name in playlist.srt 00001.srt 00002.srt 00003.srt; do
        cmp "$1/$name" "$reference/$name" || fail "$1/$name differs from the reference"
    done
}

for shell in dash bash; do
    echo "== $shell: datesrt_utf8 on a UTF-8 path with Japanese letters"
    dir=$scratch/utf8-$shell
    mkdir "$dir"
    cp "$sample" "$dir/運動会.mpls"
    refused_playlist "$dir/壊れた.MPL"

    # The plain pipe into iconv stops at the path's first byte that is not Shift_JIS: this is
    # the path that the function must get through.
    plain=$(cd "$dir" && datesrt 運動会.mpls 2>/dev/null | iconv -f CP932 -t UTF-8 2>/dev/null |
        tr -d '\r' || true)
    [ "$(wc -l <<<"$plain")" -lt "$(wc -l <<<"$expected")" ] ||
        fail "a plain pipe into iconv kept every message: the path does not test the function"
    rm "$dir"/*.srt

    run_sh "$shell" "$dir" "$utf8_function" 'datesrt_utf8 運動会.mpls'
    [ "$status" -eq 0 ] || fail "$shell: datesrt_utf8 ended with status $status on a good playlist"
    [ -z "$err" ] || fail "$shell: datesrt_utf8 wrote to standard error: $err"
    [ "$(wc -l <<<"$out")" -eq "$(wc -l <<<"$expected")" ] ||
        fail "$shell: datesrt_utf8 printed $(wc -l <<<"$out") lines, datesrt prints $(wc -l <<<"$expected"):
$out"
    # The path's bytes come out as other letters or not at all, the message around it stays.
    [[ $(sed -n 2p <<<"$out") =~ ^' 指定のファイル名は、['.*'.mpls]です。'$ ]] ||
        fail "$shell: the file-name line is lost: $(sed -n 2p <<<"$out")"
    [ "$(sed 2d <<<"$out")" = "$(sed 2d <<<"$expected")" ] ||
        fail "$shell: the messages differ from the sample's:
$out"
    mkdir "$dir/written"
    mv "$dir"/*.srt "$dir/written/"
    expect_reference_files "$dir/written"

    run_sh "$shell" "$dir" "$utf8_function" 'datesrt_utf8 壊れた.MPL'
    [ "$status" -eq 255 ] || fail "$shell: datesrt_utf8 ended with status $status on a refused playlist"
    [ "$(sed -n 4p <<<"$out")" = "$refusal" ] || fail "$shell: no refusal message:
$out"
    [ "$(wc -l <<<"$out")" -eq 4 ] || fail "$shell: a refusal printed more than its 4 lines:
$out"
    echo "all messages in UTF-8, status 0 for the good playlist and 255 for the refused one"

    echo "== $shell: the batch loop on a card"
    bdmv=$scratch/card-$shell/PRIVATE/AVCHD/BDMV
    mkdir -p "$bdmv/PLAYLIST"
    stream_folder "$bdmv/STREAM"
    cp "$sample" "$bdmv/PLAYLIST/00000.MPL"
    refused_playlist "$bdmv/PLAYLIST/00001.MPL"
    cp "$sample" "$bdmv/PLAYLIST/00002.mpls"
    run_sh "$shell" "$bdmv" "$utf8_function" "$batch_loop"
    [ "$status" -eq 1 ] || fail "$shell: the loop ended with status $status with a refused playlist"
    [ "$err" = "datesrt failed on $bdmv/PLAYLIST/00001.MPL" ] ||
        fail "$shell: the loop did not name the refused playlist alone: $err"
    [ "$(grep -c -F "$refusal" <<<"$out")" -eq 1 ] || fail "$shell: the refusal message is missing:
$out"
    [ "$(grep -c '^ PlayItem AV Stream FileName' <<<"$out")" -eq 6 ] ||
        fail "$shell: not all clips of the two good playlists were printed:
$out"
    [ "$(ls "$bdmv" | tr '\n' ' ')" = "PLAYLIST STREAM subtitles " ] ||
        fail "$shell: the loop left $(ls "$bdmv") in the BDMV folder"
    [ "$(ls "$bdmv/subtitles" | tr '\n' ' ')" = "00000 00002 " ] ||
        fail "$shell: subtitles/ holds $(ls "$bdmv/subtitles"), not the two good playlists"
    expect_reference_files "$bdmv/subtitles/00000"
    expect_reference_files "$bdmv/subtitles/00002"

    echo "== $shell: the clips' subtitle files into STREAM"
    run_sh "$shell" "$bdmv" "$beside_clips"
    [ "$status" -eq 0 ] && [ -z "$out$err" ] || fail "$shell: the step ended with status $status: $out$err"
    expect_beside_clips "$bdmv/STREAM"
    expect_reference_files "$bdmv/subtitles/00000"
    expect_reference_files "$bdmv/subtitles/00002"
    rm "$bdmv"/STREAM/*.srt
    echo "each clip's file beside it, none for the unlisted clip, each playlist.srt in its folder"

    # Nothing refused: status 0. The refused playlist alone: status 1 and no folder left at all.
    mv "$bdmv/PLAYLIST/00001.MPL" "$scratch/00001.MPL"
    rm -r "$bdmv/subtitles"
    run_sh "$shell" "$bdmv" "$utf8_function" "$batch_loop"
    [ "$status" -eq 0 ] || fail "$shell: the loop ended with status $status with none refused"
    [ "$(ls "$bdmv/subtitles" | tr '\n' ' ')" = "00000 00002 " ] || fail "$shell: subtitles/ holds $(ls "$bdmv/subtitles")"
    rm -r "$bdmv/subtitles" "$bdmv"/PLAYLIST/*
    mv "$scratch/00001.MPL" "$bdmv/PLAYLIST/"
    run_sh "$shell" "$bdmv" "$utf8_function" "$batch_loop"
    [ "$status" -eq 1 ] || fail "$shell: the loop ended with status $status for a refused playlist"
    [ ! -e "$bdmv/subtitles" ] || fail "$shell: a refused playlist left subtitles/$(ls "$bdmv/subtitles")"

    # No playlist at all: no run, no folder, no message, status 0.
    rm "$bdmv"/PLAYLIST/*
    run_sh "$shell" "$bdmv" "$utf8_function" "$batch_loop"
    [ "$status" -eq 0 ] && [ -z "$out$err" ] && [ ! -e "$bdmv/subtitles" ] ||
        fail "$shell: the loop over an empty PLAYLIST folder did something (status $status): $out$err"
    echo "two good playlists written, the refused one named and without a folder, status 1;" \
        "status 0 without a refusal; nothing done without a playlist"

    echo "== $shell: the archive recipe over three cards"
    cards=$scratch/archive-$shell/cards
    summer="$cards/2009 summer/PRIVATE/AVCHD/BDMV"
    sports=$cards/運動会/BDMV
    mkdir -p "$summer/PLAYLIST" "$sports/PLAYLIST" "$cards/empty/BDMV/PLAYLIST"
    stream_folder "$summer/STREAM"
    stream_folder "$sports/STREAM"
    cp "$sample" "$summer/PLAYLIST/00000.MPL"
    refused_playlist "$summer/PLAYLIST/00001.MPL"
    cp "$sample" "$sports/PLAYLIST/00000.mpls"
    cp "$sample" "$sports/PLAYLIST/00001.MPLS"
    run_sh "$shell" "$cards" "$archive"
    [ "$status" -eq 123 ] || fail "$shell: the archive ended with status $status with a refused playlist"
    [ -z "$out" ] || fail "$shell: the archive printed: $out"
    [ "$(head -n 1 <<<"$err")" = "datesrt failed on $summer/PLAYLIST/00001.MPL:" ] ||
        fail "$shell: the archive did not name the refused playlist first: $err"
    [ "$(tr -d '\r' <<<"$err" | sed 1d)" = "$(printf '\n 指定のファイル名は、[%s]です。\n\n%s' \
        "$summer/PLAYLIST/00001.MPL" "$refusal")" ] || fail "$shell: not the refused run's messages in UTF-8: $err"
    [ "$(ls "$summer/subtitles" | tr '\n' ' ')" = "00000 " ] ||
        fail "$shell: the summer card's subtitles/ holds $(ls "$summer/subtitles")"
    [ "$(ls "$sports/subtitles" | tr '\n' ' ')" = "00000 00001 " ] ||
        fail "$shell: the sports card's subtitles/ holds $(ls "$sports/subtitles")"
    [ ! -e "$cards/empty/BDMV/subtitles" ] || fail "$shell: a card without playlists got subtitles/"
    for out_folder in "$summer/subtitles/00000" "$sports/subtitles/00000" "$sports/subtitles/00001"; do
        expect_reference_files "$out_folder"
    done
    run_sh "$shell" "$cards" "$beside_clips"
    [ "$status" -eq 0 ] && [ -z "$out$err" ] || fail "$shell: the step ended with status $status: $out$err"
    expect_beside_clips "$summer/STREAM"
    expect_beside_clips "$sports/STREAM"
    rm "$summer/PLAYLIST/00001.MPL"
    run_sh "$shell" "$cards" "$archive"
    [ "$status" -eq 0 ] && [ -z "$out$err" ] || fail "$shell: the archive ended with status $status without a refusal: $out$err"
    echo "three playlists of two cards written, the refused one named with its messages and" \
        "without a folder, status 123; status 0 without a refusal; the files beside the clips"
done

echo "== the archive recipe's speed: 30 cards of 4 playlists of the Sony card's shape"
cards=$scratch/speed/cards
for card in $(seq -w 1 30); do
    mkdir -p "$cards/$card/PRIVATE/AVCHD/BDMV/PLAYLIST"
    for playlist in 00000 00001 00002 00003; do
        build/tests/make_sample "$cards/$card/PRIVATE/AVCHD/BDMV/PLAYLIST/$playlist.MPL" sony-card
    done
done
one_at_a_time=${archive/'-P "$(nproc)"'/-P 1}
[ "$one_at_a_time" != "$archive" ] || fail "the archive recipe does not run -P \"\$(nproc)\""
# time_archive COMMANDS: the seconds the commands take over the cards, after their output of
# the turn before is removed.
time_archive() {
    find "$cards" -name subtitles -prune -exec rm -r {} +
    local start end
    start=$(date +%s.%N)
    (cd "$cards" && sh -c "$1") || fail "the archive failed on the speed cards"
    end=$(date +%s.%N)
    [ "$(find "$cards" -name playlist.srt | wc -l)" -eq 120 ] || fail "not all 120 playlists were written"
    echo "$end - $start" | bc
}
for turn in 1 2 3; do
    parallel=$(time_archive "$archive")
    serial=$(time_archive "$one_at_a_time")
    printf 'turn %s: 120 playlists, %.0f a second with -P %s, %.0f a second one at a time (%.1f times)\n' \
        "$turn" "$(echo "120 / $parallel" | bc -l)" "$(nproc)" "$(echo "120 / $serial" | bc -l)" \
        "$(echo "$serial / $parallel" | bc -l)"
done
