#!/usr/bin/env bash
# CI: cross-build datesrt.exe and datesrt-clip.exe for 64-bit Windows with MinGW-w64, check that
# each is one self-contained program, package the zip, and run the whole-run tests against
# datesrt.exe under Wine, byte for byte, then the README's batch file for cmd.exe over a card's
# playlists. The tests themselves are the native build's; they start the program through
# DATESRT_RUNNER. Then datesrt-clip.exe under Wine's cmd against the Linux build on the same
# test clips, byte for byte, its wildcards expanded as a Unix shell expands them. Without Wine
# (and without root to install it) the runs under Wine are skipped locally; under CI=true they
# must run.
set -euo pipefail
cd "$(dirname "$0")/.."

# locales supplies the Shift_JIS character map and the ja_JP locale source used below; ffmpeg
# makes the test clips.
source .ci/lib/install-missing.bash
source .ci/lib/shared-build.bash
source .ci/lib/readme.bash
source .ci/lib/file-size-limit.bash
source .ci/lib/test-clips.bash
install_missing cmake g++ libgtest-dev g++-mingw-w64-x86-64 locales ffmpeg
if [[ ${CI:-} == true ]] || ((EUID == 0)); then
    install_missing wine wine64
fi
x86_64-w64-mingw32-g++ --version | head -n 1

# The tests, built natively.
shared_build

# The program, cross-built with warnings fatal.
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DDATESRT_BUILD_TESTS=OFF -DDATESRT_WERROR=ON
cmake --build build-windows --parallel "$(nproc)"
program=$PWD/build-windows/datesrt.exe

# Statically linked: each may import only what every Windows has, KERNEL32 and the C runtime of
# the MinGW-w64 build, either msvcrt.dll or the Universal CRT (ucrtbase.dll or its
# api-ms-win-crt-* sets), never both.
for exe in datesrt.exe datesrt-clip.exe; do
    imports=$(x86_64-w64-mingw32-objdump -p "build-windows/$exe" | sed -n 's/^\s*DLL Name: //p' |
        sort -f)
    echo "$exe imports: $(echo $imports)"
    crt=$(grep -v -i -x 'KERNEL32\.dll' <<<"$imports" || true)
    ucrt='ucrtbase\.dll|api-ms-win-crt-[a-z0-9]+-l1-1-0\.dll'
    if [ "$(tr '[:upper:]' '[:lower:]' <<<"$crt")" = msvcrt.dll ]; then
        echo "$exe uses the msvcrt runtime"
    elif [ -n "$crt" ] && ! grep -q -v -i -x -E "$ucrt" <<<"$crt"; then
        echo "$exe uses the Universal CRT"
    else
        echo "$exe needs DLLs beyond KERNEL32 and one C runtime (msvcrt or UCRT)" >&2
        exit 1
    fi
done

# The zip: datesrt.exe, datesrt-clip.exe, the README and the licence in one folder, and beside
# the README what its links lead to (the picture) and the sample playlist it names.
rm -f build-windows/datesrt-*-win64.zip
(cd build-windows && cpack)
zip=$(ls build-windows/datesrt-*-win64.zip)
listing=$(cmake -E tar tf "$zip" | grep -v /$ | LC_ALL=C sort)
echo "$zip:" $listing
folder=$(basename "$zip" .zip)
expected=$(printf "$folder/%s\n" LICENSE README.md datesrt.exe datesrt-clip.exe \
    examples/00001.mpls $(readme_links) | LC_ALL=C sort)
if [ "$listing" != "$expected" ]; then
    echo "$zip does not hold exactly:" $expected >&2
    exit 1
fi

if ! command -v wine >/dev/null; then
    leaving_out="the whole-run tests and the zipped datesrt.exe and datesrt-clip.exe under Wine"
    if [[ ${CI:-} == true ]]; then
        echo "Wine is not installed; under CI=true nothing is skipped: $leaving_out" >&2
        exit 1
    fi
    echo "Wine is not installed, skipped: $leaving_out (under CI=true this fails)" >&2
    exit 0
fi
wine --version

# A scratch Wine prefix and locale, removed on the way out.
scratch=$(mktemp -d /tmp/datesrt-wine.XXXXXX)
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# The program takes its path argument as the ANSI command line (code page 932 on a Japanese
# Windows). Wine turns the Linux argument bytes into that command line through the Linux
# locale's character set, so the Shift_JIS file name test needs a Shift_JIS locale: Wine knows
# the set by the name "SJIS", and the ja_JP locale gives the ANSI code page 932.
mkdir "$scratch/locale"
zcat /usr/share/i18n/charmaps/SHIFT_JIS.gz | sed 's/^<code_set_name> .*/<code_set_name> SJIS/' \
    >"$scratch/locale/SJIS"
# localedef warns (status 1) that Shift_JIS is not ASCII compatible; the locale is made.
localedef -c -f "$scratch/locale/SJIS" -i ja_JP "$scratch/locale/ja_JP.SJIS" || [ $? -eq 1 ]
[ "$(LOCPATH=$scratch/locale LC_ALL=ja_JP.SJIS locale charmap)" = SJIS ]

# A fresh prefix (the first start takes a while). Then one wine server for the whole run, with
# Wine's own services started at once and their output going nowhere: services started by a
# test's first run would inherit that run's pipes and hold them open after the program ended.
wineboot -i </dev/null >/dev/null 2>&1
wineserver -w
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1

# The tests start the program through this runner, which also notes every start, so that the
# log shows that the tests really ran datesrt.exe under Wine.
# datesrt.exe ends with 0 or 255, never 1: a 1 is Wine failing to start it (nothing printed and
# no file made), and such a start is tried once more, noted in the log. A program that printed or wrote anything still
# fails its test. A test that limits the size of files (ulimit -f 1) may keep a start out of the
# log.
cat >"$scratch/wine-runner" <<RUNNER
#!/bin/sh
echo "\$1" 2>/dev/null >>"$scratch/runs.log"
export LOCPATH="$scratch/locale" LC_ALL=ja_JP.SJIS
case "\$1" in
*/datesrt.exe) ;;
*) exec wine "\$@" ;;
esac
wine "\$@"
status=\$?
if [ \$status -eq 1 ]; then
    echo "Wine did not start \$1 (status 1): once more" >>"$scratch/runs.log"
    wine "\$@"
    status=\$?
fi
exit \$status
RUNNER
chmod +x "$scratch/wine-runner"
export DATESRT_PROGRAM=$program DATESRT_RUNNER=$scratch/wine-runner

# The tests of each program, by the label tests/CMakeLists.txt gives its test programs, go
# through the runner against that program's Windows build; those of them that start no program
# run natively once more. What does not run under Wine skips itself there, saying why
# (DATESRT_SKIP_UNDER_RUNNER and the clip files' rows marked nativeOnly), and is listed below:
# the system calls traced by strace and the signals, permission bits, owners, links and unnamed
# files of the Linux build; a stream through a Linux FIFO, which Wine opens once more to learn
# its identity, losing bytes; the archive's made paths, which the Windows build joins with "\"
# (its folder, -o and clash runs are compared with the Linux build's further down).
# under_wine LABEL: the tests of LABEL under Wine, and the list of those that skipped.
under_wine() {
    local log=$scratch/ctest-$1.log status=0
    (limit_file_size && ctest --test-dir build --output-on-failure --no-tests=error \
        -L "^$1\$" | tee "$log") || status=$?
    echo "not run under Wine, each with its reason in its test:" \
        "$(grep -c -F '***Skipped' "$log" || true) tests of $1"
    grep -F '***Skipped' "$log" | sed -E 's/^.*Test +#[0-9]+: ([^ ]+).*$/    \1/' || true
    return "$status"
}
under_wine datesrt
clip_program=$PWD/build-windows/datesrt-clip.exe
export DATESRT_CLIP_PROGRAM=$clip_program
under_wine datesrt-clip

# The program as the zip ships it (stripped) on the sample playlist as the zip ships it: the
# reference console and files, byte for byte.
(cd "$scratch" && cmake -E tar xf "$OLDPWD/$zip")
for file in examples/00001.mpls $(readme_links); do
    cmp "$scratch/$folder/$file" "$file"
done
reference=$PWD/tests/reference/worked_example
mkdir "$scratch/sample"
cp "$scratch/$folder/examples/00001.mpls" "$scratch/sample/"
(cd "$scratch/sample" && "$scratch/wine-runner" "$scratch/$folder/datesrt.exe" 00001.mpls \
    >"$scratch/console.txt")
cmp "$scratch/console.txt" "$reference/console.txt"
for name in playlist.srt 00001.srt 00002.srt 00003.srt; do
    cmp "$scratch/sample/$name" "$reference/$name"
done
echo "the zipped datesrt.exe wrote the reference console and files"

# The README's batch file for cmd.exe, saved as an editor on Windows saves it (CR LF), run by
# Wine's cmd with the zip's folder on PATH over a card in drive E: with .MPL and .mpls names:
# one good playlist of each and a refused one, then the refused one alone, then none.
batch=$scratch/batch
bdmv=$batch/card/PRIVATE/AVCHD/BDMV
mkdir -p "$batch/run" "$bdmv/PLAYLIST"
readme_block batch-cmd | sed 's/$/\r/' >"$batch/run/datesrt-all.cmd"
ln -s "$batch/card" "$WINEPREFIX/dosdevices/e:"
cp examples/00001.mpls "$bdmv/PLAYLIST/00000.MPL"
cp examples/00001.mpls "$bdmv/PLAYLIST/00001.MPL"
printf 'XXXX' | dd of="$bdmv/PLAYLIST/00001.MPL" conv=notrunc status=none
cp examples/00001.mpls "$bdmv/PLAYLIST/00002.mpls"
run_batch() {
    status=0
    (cd "$batch/run" && WINEPATH=$(winepath -w "$scratch/$folder") LOCPATH="$scratch/locale" \
        LC_ALL=ja_JP.SJIS wine cmd /c datesrt-all.cmd </dev/null >"$batch/out" 2>"$batch/err") ||
        status=$?
    err=$(tr -d '\r' <"$batch/err")
}
batch_fail() {
    echo "the README's batch file under Wine: $*" >&2
    exit 1
}
# A start of datesrt.exe that Wine fails ends with status 1, nothing printed and no file made (see
# the runner above), and the batch takes it for a refused playlist: it names a good one, the
# sample playlist that datesrt.exe writes in every other run. Such a run of the batch is tried
# once more, noted in the log; a playlist refused twice fails the check, which shows what the
# batch printed on standard error.
run_batch_retried() {
    run_batch
    if grep -q -E '^datesrt failed on .*\\0000[02]\.(MPL|mpls)$' <<<"$err" ||
        { [ "$status" -eq 1 ] && [ -z "$err" ]; }; then
        echo "the README's batch file under Wine: status $status, standard error \"$err\":" \
            "Wine did not start datesrt.exe or cmd, once more"
        rm -rf "$batch/run/subtitles"
        run_batch
    fi
}
run_batch_retried
[ "$status" -eq 1 ] || batch_fail "status $status with a refused playlist: $err"
[ "$err" = 'datesrt failed on E:\PRIVATE\AVCHD\BDMV\PLAYLIST\00001.MPL' ] ||
    batch_fail "it did not name the refused playlist alone: $err"
[ "$(ls "$batch/run/subtitles" | tr '\n' ' ')" = "00000 00002 " ] ||
    batch_fail "subtitles holds $(ls "$batch/run/subtitles"), not the two good playlists"
for playlist in 00000 00002; do
    for name in playlist.srt 00001.srt 00002.srt 00003.srt; do
        cmp "$batch/run/subtitles/$playlist/$name" "$reference/$name"
    done
done
rm -r "$batch/run/subtitles"
mv "$bdmv/PLAYLIST/00001.MPL" "$batch/"
run_batch_retried
[ "$status" -eq 0 ] || batch_fail "status $status with none refused: $err"
# The README's step that puts the clips' files beside the clips, as a batch file (each % twice,
# as the README says), after that run: every NNNNN.srt of subtitles\ in the card's STREAM,
# playlist.srt not.
mkdir -p "$bdmv/STREAM"
readme_block beside-clips-cmd | sed 's/%/%%/g; s/$/\r/' >"$batch/beside.cmd"
status=0
(cd "$batch/run" && wine cmd /c "$(winepath -w "$batch/beside.cmd")" </dev/null >/dev/null \
    2>"$batch/err") || status=$?
[ "$status" -eq 0 ] || batch_fail "the step beside the clips: status $status, $(cat "$batch/err")"
[ "$(ls "$bdmv/STREAM" | tr '\n' ' ')" = "00001.srt 00002.srt 00003.srt " ] ||
    batch_fail "the step beside the clips left STREAM with: $(ls "$bdmv/STREAM")"
for name in 00001.srt 00002.srt 00003.srt; do
    cmp "$bdmv/STREAM/$name" "$reference/$name"
done
rm -r "$bdmv/STREAM" "$batch/beside.cmd"
echo "the README's step beside the clips for cmd.exe put the clips' files into the card's STREAM"
rm -r "$batch/run/subtitles" "$bdmv"/PLAYLIST/*
mv "$batch/00001.MPL" "$bdmv/PLAYLIST/"
run_batch
[ "$status" -eq 1 ] || batch_fail "status $status for the refused playlist alone"
[ ! -e "$batch/run/subtitles" ] || batch_fail "the refused playlist left subtitles\\$(ls "$batch/run/subtitles")"
rm "$bdmv"/PLAYLIST/*
run_batch
[ "$status" -eq 0 ] && [ ! -s "$batch/out" ] && [ -z "$err" ] && [ ! -e "$batch/run/subtitles" ] ||
    batch_fail "it did something without a playlist (status $status): $(cat "$batch/out") $err"
echo "the README's batch file wrote the good playlists, named the refused one and left no" \
    "folder for it, ended with 1 then, with 0 otherwise, and did nothing without a playlist"

# The README's commands for a card in cmd.exe, typed at a console that Wine starts in drive Z:
# (the scratch folder), with the zip's folder on PATH: `cd /d` changes to drive E: as well, so
# the files land in the card's STREAM folder and none in the folder the console started in.
mkdir -p "$bdmv/STREAM" "$batch/console"
cp examples/00001.mpls "$bdmv/PLAYLIST/00000.MPL"
typed=$(readme_block card-cmd | sed 's|^C:\\Tools\\datesrt\\||' | sed ':a; N; s/\n/ \&\& /; ta')
run_card_commands() {
    status=0
    (cd "$batch/console" && WINEPATH=$(winepath -w "$scratch/$folder") wine cmd /c "$typed" \
        </dev/null >"$batch/out" 2>"$batch/err") || status=$?
}
run_card_commands
if [ "$status" -eq 1 ] && [ -z "$(ls "$bdmv/STREAM")" ]; then
    echo "the README's card commands under Wine: status 1, nothing written: once more"
    run_card_commands
fi
[ "$status" -eq 0 ] || batch_fail "the card's commands from drive Z: ended with $status: $typed"
[ "$(ls "$bdmv/STREAM" | tr '\n' ' ')" = "00001.srt 00002.srt 00003.srt playlist.srt " ] ||
    batch_fail "the card's commands left STREAM with: $(ls "$bdmv/STREAM")"
[ -z "$(ls "$batch/console")" ] ||
    batch_fail "the card's commands wrote $(ls "$batch/console") in drive Z:"
for name in playlist.srt 00001.srt 00002.srt 00003.srt; do
    cmp "$bdmv/STREAM/$name" "$reference/$name"
done
rm -r "$bdmv/STREAM" "$bdmv"/PLAYLIST/* "$batch/console"
echo "the README's card commands, started from another drive, wrote the files into STREAM"
for exe in "$program" "$clip_program"; do
    runs=$(grep -c -x -F "$exe" "$scratch/runs.log" || true)
    echo "$(basename "$exe") ran ${runs:-0} times under Wine in the suite's tests"
    [ "${runs:-0}" -gt 0 ]
done

# datesrt-clip.exe as the zip ships it against the Linux build, on the same test clips
# (.ci/lib/test-clips.bash: two dated, one without a recording date, one not a transport stream),
# an empty one and a missing one. Each command runs in a fresh copy of the clips, typed once at bash with
# build/datesrt-clip and once at Wine's cmd with datesrt-clip.exe: standard output, standard
# error, status and every file of the folder must be the same bytes. cmd.exe hands the patterns
# over unexpanded, so the same output shows that the program expands them as bash does; a
# pattern that matches nothing reaches both programs as it was typed and is refused as a clip
# that cannot be opened.
linux_clip=$PWD/build/datesrt-clip
zip_folder=$(winepath -w "$scratch/$folder")
clips=$scratch/clips
mkdir "$clips"
make_test_clips "$clips"
: >"$clips/00005.MTS"
clip_fail() {
    echo "datesrt-clip.exe under Wine: $*" >&2
    exit 1
}
# copy_run FOLDER SIDE COMMAND: COMMAND run by bash (linux) or by Wine's cmd (windows) in a fresh
# copy of FOLDER, $scratch/SIDE/; its output in $scratch/SIDE.out, .err and .status.
copy_run() {
    local folder=$1 side=$2 command=$3 status=0
    rm -rf "${scratch:?}/$side"
    cp -r "$folder" "$scratch/$side"
    if [ "$side" = linux ]; then
        (cd "$scratch/linux" && PATH=$(dirname "$linux_clip"):$PATH bash -c "$command" \
            </dev/null >"$scratch/linux.out" 2>"$scratch/linux.err") || status=$?
    else
        (cd "$scratch/windows" && WINEPATH=$zip_folder wine cmd /c "$command" \
            </dev/null >"$scratch/windows.out" 2>"$scratch/windows.err") || status=$?
    fi
    echo "$status" >"$scratch/$side.status"
}
# side_by_side RUN SHOW LINUX-COMMAND WINDOWS-COMMAND: both commands run through RUN (clip_run or
# archive_run); everything they made must be the same, SHOW printing a part that differs.
side_by_side() {
    local run=$1 show=$2
    "$run" linux "$3"
    "$run" windows "$4"
    for part in out err status; do
        cmp "$scratch/linux.$part" "$scratch/windows.$part" ||
            clip_fail "$4: its $part differs from the Linux build's for $3:" \
                "$("$show" "$scratch/windows.$part")"
    done
    diff -r "$scratch/linux" "$scratch/windows" ||
        clip_fail "$4: the files differ from the Linux build's for $3"
    echo "$4 (status $(cat "$scratch/windows.status")) wrote what $3 writes"
}
first_bytes() { od -c "$1" | head -n 20; }
# clip_run SIDE COMMAND: copy_run in a fresh copy of the clips.
clip_run() { copy_run "$clips" "$@"; }
# clip_compare LINUX-COMMAND WINDOWS-COMMAND: both run; everything they made must be the same.
clip_compare() { side_by_side clip_run first_bytes "$@"; }
clip_compare 'datesrt-clip *.MTS' 'datesrt-clip.exe *.MTS'
[ "$(cat "$scratch/windows.status")" -eq 1 ] || clip_fail "status 0 with refused clips"
[ -s "$scratch/windows/00001.srt" ] && [ -s "$scratch/windows/00002.srt" ] ||
    clip_fail "*.MTS did not write the dated clips' files"
cp -r "$scratch/linux" "$scratch/every-clip"
clip_compare 'datesrt-clip 00002.MTS' 'datesrt-clip.exe 00002.MTS'
[ "$(cat "$scratch/windows.status")" -eq 0 ] || clip_fail "status 1 for a dated clip alone"
clip_compare 'datesrt-clip *1.MTS 0000?.MTS' 'datesrt-clip.exe *1.MTS 0000?.MTS'
clip_compare 'datesrt-clip missing*.MTS 00001.MTS' 'datesrt-clip.exe missing*.MTS 00001.MTS'
grep -q 'missing\*\.MTS' "$scratch/windows.err" ||
    clip_fail "a pattern that matches nothing was not named as typed: $(cat "$scratch/windows.err")"
clip_compare 'datesrt-clip 00003.MTS 00004.MTS 00005.MTS 00006.MTS' \
    'datesrt-clip.exe 00003.MTS 00004.MTS 00005.MTS 00006.MTS'

# A pattern with a folder: the console names the clips with it, and each file is written beside
# its clip, not into the current folder.
mkdir "$scratch/elsewhere"
rm -rf "$scratch/beside"
cp -r "$clips" "$scratch/beside"
status=0
(cd "$scratch/elsewhere" && WINEPATH=$zip_folder wine cmd /c 'datesrt-clip.exe ..\beside\*.MTS' \
    </dev/null >"$scratch/windows.out" 2>"$scratch/windows.err") || status=$?
[ "$status" -eq 1 ] || clip_fail "..\beside\*.MTS: status $status with refused clips"
[[ $(head -n 1 "$scratch/windows.out") == '..\beside\00001.MTS -> ..\beside\00001.srt: '* ]] ||
    clip_fail "..\beside\*.MTS: $(head -n 1 "$scratch/windows.out")"
[ -z "$(ls "$scratch/elsewhere")" ] ||
    clip_fail "..\beside\*.MTS wrote into the current folder: $(ls "$scratch/elsewhere")"
diff -r "$scratch/beside" "$scratch/every-clip" ||
    clip_fail "..\beside\*.MTS did not write beside the clips what a run in their folder writes"

# A folder, -o and a clash of names that differ in case, each in a fresh copy of a small archive:
# a tree with a hidden folder and mixed-case names, and two clips A.MTS and a.mts. The Windows
# build names the clips it finds and the files in -o's folder with "\", the Linux build with "/";
# otherwise a folder and -o give the same console and files. On Windows A.srt and a.srt are one
# file: the second clip fails, naming the first, where the Linux build writes both.
archive=$scratch/archive
mkdir -p "$archive/tree/2010/STREAM" "$archive/tree/Holiday" "$archive/tree/.hidden" "$archive/out"
cp "$clips/00001.MTS" "$archive/tree/2010/STREAM/00000.MTS"
cp "$clips/00002.MTS" "$archive/tree/Holiday/Beach.m2ts"
cp "$clips/00002.MTS" "$archive/tree/Holiday/party.Mts"
cp "$clips/00001.MTS" "$archive/tree/.hidden/00009.MTS"
cp "$clips/00003.MTS" "$archive/tree/Holiday/00003.MTS"
cp "$clips/00001.MTS" "$archive/A.MTS"
cp "$clips/00002.MTS" "$archive/a.mts"
# archive_run SIDE COMMAND: COMMAND in a fresh copy of the archive, as clip_run does for the clips.
archive_run() {
    copy_run "$archive" "$@"
    if [ "$1" = windows ]; then
        # The separators the Windows build puts into paths it makes, as the Linux build's.
        sed -i 's|\\|/|g' "$scratch/windows.out" "$scratch/windows.err"
    fi
}
archive_compare() { side_by_side archive_run cat "$@"; }
archive_compare 'datesrt-clip tree' 'datesrt-clip.exe tree'
[ "$(grep -c ' -> ' "$scratch/windows.out")" -eq 3 ] && ! grep -q hidden "$scratch/windows.out" ||
    clip_fail "the folder's clips: $(cat "$scratch/windows.out")"
archive_compare 'datesrt-clip -o out tree/2010/STREAM/00000.MTS tree/Holiday' \
    'datesrt-clip.exe -o out tree\2010\STREAM\00000.MTS tree\Holiday'
# The clip named directly into out itself, those of the folder into its tree below out.
[ "$(ls "$scratch/windows/out" | tr '\n' ' ')" = "00000.srt Holiday " ] &&
    [ "$(ls "$scratch/windows/out/Holiday" | tr '\n' ' ')" = "Beach.srt party.srt " ] ||
    clip_fail "-o out wrote: $(ls -R "$scratch/windows/out")"
archive_run windows 'datesrt-clip.exe -o out A.MTS a.mts'
[ "$(cat "$scratch/windows.status")" -eq 1 ] &&
    [ "$(tr -d '\r' <"$scratch/windows.err")" = "a.mts: out/a.srt was written for A.MTS in this run, not again
2 clips: 1 written, 1 failed" ] && [ "$(ls "$scratch/windows/out")" = A.srt ] ||
    clip_fail "A.MTS and a.mts into one folder: $(cat "$scratch/windows.err") $(ls "$scratch/windows/out")"
archive_run linux 'datesrt-clip -o out A.MTS a.mts'
cmp "$scratch/windows/out/A.srt" "$scratch/linux/out/A.srt" ||
    clip_fail "A.MTS and a.mts into one folder: A.srt is not A.MTS's"
echo "A.MTS and a.mts into one folder: the second fails, naming the first, and A.srt stays A.MTS's"

# The progress line on the Windows console: under a pseudo-terminal (script), Wine gives the
# program a console, which it draws on the terminal with escape sequences of its own (a blank
# as a cursor move). With those and the blanks left out, the first clip's progress line comes
# before the clip's own line; with standard error in a file, the file holds the run's lines and
# nothing of it.
rm -rf "${scratch:?}/console"
cp -r "$archive" "$scratch/console"
(cd "$scratch/console" && WINEPATH=$zip_folder script -qec \
    "wine cmd /c 'datesrt-clip.exe -o out A.MTS tree\\Holiday'" "$scratch/console.typescript" \
    </dev/null >/dev/null 2>&1) || true
drawn=$(sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$scratch/console.typescript" | tr -d ' \r\n')
[[ $drawn == *'[1/4]A.MTS0%A.MTS->out\A.srt:'* && $drawn == *'4clips:3written,1failed'* ]] ||
    clip_fail "the console did not show the progress line before the clip's line: $drawn"
rm -rf "${scratch:?}/console"
cp -r "$archive" "$scratch/console"
(cd "$scratch/console" && WINEPATH=$zip_folder script -qec \
    "wine cmd /c 'datesrt-clip.exe -o out A.MTS tree\\Holiday 2>err.txt'" /dev/null \
    </dev/null >/dev/null 2>&1) || true
[ "$(tr -d '\r' <"$scratch/console/err.txt")" = 'tree\Holiday\00003.MTS: no recording date in it
4 clips: 3 written, 1 failed' ] ||
    clip_fail "standard error in a file, under the console: $(od -c "$scratch/console/err.txt" | head)"
echo "the console showed the progress line; standard error in a file held the run's lines alone"

# The README's command for a folder of clips in cmd.exe, typed line by line at the console, in
# drive D:, against the README's command for bash.
drive=$scratch/drive-d
mkdir -p "$drive/Videos"
ln -s "$drive" "$WINEPREFIX/dosdevices/d:"
clip_run linux "$(readme_block clip-batch-sh)"
rm -rf "$drive/Videos/2021"
cp -r "$clips" "$drive/Videos/2021"
typed=$(readme_block clip-batch-cmd | sed ':a; N; s/\n/ \&\& /; ta')
status=0
(cd "$scratch" && WINEPATH=$zip_folder wine cmd /c "$typed" \
    </dev/null >"$scratch/windows.out" 2>"$scratch/windows.err") || status=$?
echo "$status" >"$scratch/windows.status"
for part in out err status; do
    cmp "$scratch/linux.$part" "$scratch/windows.$part" ||
        clip_fail "the README's command: its $part differs from the Linux build's"
done
diff -r "$scratch/linux" "$drive/Videos/2021" ||
    clip_fail "the README's command: the files differ from the Linux build's"
echo "the README's command for a folder of clips wrote under Wine's cmd what it writes at bash"

# The README's commands for a tree of folders: at bash with the archive's tree as ~/Videos, and
# in Wine's cmd with it as D:\Videos. The console names each clip by the path it was found at,
# "$HOME/Videos/..." and "D:\Videos\..."; with those made alike, the same lines and files.
home=$scratch/home
rm -rf "$home" "$drive/Videos"
mkdir -p "$home"
cp -r "$archive/tree" "$home/Videos"
cp -r "$archive/tree" "$drive/Videos"
tree_sh=$(readme_block clip-tree-sh)
status=0
(cd "$scratch" && HOME=$home PATH=$(dirname "$linux_clip"):$PATH bash -c "$tree_sh" \
    </dev/null >"$scratch/linux.out" 2>"$scratch/linux.err") || status=$?
echo "$status" >"$scratch/linux.status"
sed -i "s|$home/Videos/|D:/Videos/|g" "$scratch/linux.out" "$scratch/linux.err"
typed=$(readme_block clip-tree-cmd | sed ':a; N; s/\n/ \&\& /; ta')
status=0
(cd "$scratch" && WINEPATH=$zip_folder wine cmd /c "$typed" \
    </dev/null >"$scratch/windows.out" 2>"$scratch/windows.err") || status=$?
echo "$status" >"$scratch/windows.status"
sed -i 's|\\|/|g' "$scratch/windows.out" "$scratch/windows.err"
for part in out err status; do
    cmp "$scratch/linux.$part" "$scratch/windows.$part" ||
        clip_fail "the README's command for a tree: its $part differs from the Linux build's:" \
            "$(cat "$scratch/windows.$part")"
done
grep -q '^D:/Videos/2010/STREAM/00000.MTS -> D:/Videos/2010/STREAM/00000.srt: ' \
    "$scratch/windows.out" || clip_fail "the README's command for a tree: $(cat "$scratch/windows.out")"
diff -r "$home/Videos" "$drive/Videos" ||
    clip_fail "the README's command for a tree: the files differ from the Linux build's"
echo "the README's command for a tree of folders wrote under Wine's cmd what it writes at bash"
