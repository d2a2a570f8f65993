#!/usr/bin/env bash
# CI: the install and the Debian package. Checks what `cmake --install` puts where, builds the
# .deb, has lintian check it (no error, no warning), checks its control fields and contents,
# unpacks it into a scratch root with dpkg -x and runs the installed datesrt once on the
# installed sample playlist, comparing console, status and every file with the reference
# outputs, and the installed datesrt-clip on a folder of test clips with the README's batch
# command. The installed README's links lead to files that the package holds.
set -euo pipefail
cd "$(dirname "$0")/.."

# dpkg-dev brings dpkg-shlibdeps, which works out the package's dependencies; man-db renders
# the manual pages; lintian is Debian's own checker of packages; binutils brings readelf;
# ffmpeg makes the test clips.
source .ci/lib/install-missing.bash
source .ci/lib/shared-build.bash
source .ci/lib/readme.bash
source .ci/lib/test-clips.bash
install_missing cmake g++ libgtest-dev dpkg-dev man-db lintian binutils ffmpeg

fail() {
    echo "package test: $*" >&2
    exit 1
}

shared_build

scratch=$(mktemp -d /tmp/datesrt-package.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# cmake --install: the programs in bin/, their manual pages in share/man/man1/, each rendering
# without a warning from groff.
cmake --install build --prefix "$scratch/prefix"
for program in datesrt datesrt-clip; do
    [ -x "$scratch/prefix/bin/$program" ] || fail "cmake --install put no bin/$program"
    page=$scratch/prefix/share/man/man1/$program.1
    [ -f "$page" ] || fail "no share/man/man1/$program.1"
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "the manual page $program.1 has warnings: $warnings"
done

# The Debian package.
(cd build && cpack -G DEB -B "$scratch/packages")
debs=("$scratch"/packages/datesrt_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "cpack made no one datesrt_*.deb: ${debs[*]}"
deb=${debs[0]}
echo "== $deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
# Info tags are printed but pass; any error or warning fails.
lintian --fail-on error,warning --display-info "$deb" || fail "lintian found errors or warnings"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = datesrt ] || fail "Package field"
[ -n "$(field Maintainer)" ] || fail "no Maintainer field"
[ "$(field Description | wc -l)" -gt 1 ] || fail "no long description"
# The program links the C library alone (CMakeLists.txt, DATESRT_PROGRAM_LINK_OPTIONS): the
# built one needs libc.so.6 and nothing else, so dpkg-shlibdeps makes Depends libc6 alone, with
# the least version this build needs.
for program in datesrt datesrt-clip; do
    needed=$(readelf -d "build/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
    [ "$needed" = libc.so.6 ] || fail "build/$program needs $(echo $needed), not libc.so.6 alone"
done
grep -q -x 'libc6 (>= [0-9][^,]*)' <<<"$(field Depends)" ||
    fail "Depends is \"$(field Depends)\", not a versioned libc6 alone"

root=$scratch/root
dpkg -x "$deb" "$root"
for program in datesrt datesrt-clip; do
    [ -x "$root/usr/bin/$program" ] || fail "the package has no /usr/bin/$program"
    [ -f "$root/usr/share/man/man1/$program.1.gz" ] || fail "the package has no $program.1.gz"
done
rendered=$(MANWIDTH=80 man -l "$root/usr/share/man/man1/datesrt.1.gz")
grep -q 'BOUNDS AND SAFETY' <<<"$rendered" || fail "the packaged manual page does not render"
rendered=$(MANWIDTH=80 man -l "$root/usr/share/man/man1/datesrt-clip.1.gz")
grep -q 'DIAGNOSTICS' <<<"$rendered" || fail "the packaged datesrt-clip.1 does not render"

# The licence and the changelog. The copyright file is made from LICENSE: its licence paragraph,
# unindented and with " ." lines emptied, is LICENSE's permission text (after line 4).
doc=$root/usr/share/doc/datesrt
zcat "$doc/changelog.gz" | cmp - cmake/debian/changelog || fail "changelog.gz is not cmake/debian/changelog"
grep -qx 'Copyright: 2026 the datesrt authors' "$doc/copyright" || fail "copyright holder"
sed -n '/^License: Expat$/,$p' "$doc/copyright" | tail -n +2 | sed 's/^ //; s/^\.$//' |
    cmp - <(tail -n +5 LICENSE) || fail "the copyright file's licence text is not LICENSE's"

# The README, and beside it what it shows and names: the picture and the sample playlist, at the
# same places as in the source tree, so that its links and the sample's path work where it is
# installed.
cmp "$doc/README.md" README.md || fail "the installed README is not README.md"
cmp "$doc/examples/00001.mpls" examples/00001.mpls || fail "no sample in $doc/examples/"
links=$(readme_links "$doc/README.md")
[ -n "$links" ] || fail "found no link in the README"
for link in $links; do
    [ -f "$doc/$link" ] || fail "the installed README links to $link, which the package lacks"
    cmp "$doc/$link" "$link" || fail "the package's $link is not the source tree's"
done
echo "the installed README's links lead to files of the package:" $links

# One run of the installed program on the installed sample playlist, in a folder of its own.
reference=$PWD/tests/reference/worked_example
run=$scratch/run
mkdir "$run"
cp "$doc/examples/00001.mpls" "$run/"
status=0
(cd "$run" && "$root/usr/bin/datesrt" 00001.mpls >"$scratch/console.txt" 2>"$scratch/stderr.txt") ||
    status=$?
[ "$status" -eq 0 ] || fail "the installed datesrt ended with status $status"
[ ! -s "$scratch/stderr.txt" ] || fail "the installed datesrt wrote to standard error"
cmp "$scratch/console.txt" "$reference/console.txt" || fail "console output differs"
for name in playlist.srt 00001.srt 00002.srt 00003.srt; do
    cmp "$run/$name" "$reference/$name" || fail "$name differs"
done
files=$(find "$run" -mindepth 1 -printf '%f\n' | LC_ALL=C sort)
[ "$files" = "$(printf '%s\n' 00001.mpls 00001.srt 00002.srt 00003.srt playlist.srt)" ] ||
    fail "unexpected files:" $files
echo "the installed datesrt wrote the reference console and files"

# The installed datesrt-clip, called by name as the README's batch command for a folder of
# clips calls it, in a folder of test clips: two dated ones, two it refuses, and a subtitle file
# left from before for one of those. Each dated clip gets its file with its dates and its line
# on standard output; each refused one is named on standard error, its old file stays as it was,
# and the run's count ends it; the status is 1. Then the dated clips alone: status 0, the count
# alone on standard error.
clip_batch=$(readme_block clip-batch-sh)
clips=$scratch/clips
mkdir "$clips"
make_test_clips "$clips"
printf 'kept\r\n' >"$clips/00003.srt"
run_clips() {
    status=0
    (cd "$clips" && PATH=$root/usr/bin:$PATH sh -c "$clip_batch" >"$scratch/clip-out.txt" \
        2>"$scratch/clip-err.txt") || status=$?
    out=$(tr -d '\r' <"$scratch/clip-out.txt")
    err=$(tr -d '\r' <"$scratch/clip-err.txt")
}
# cue_texts FILE: the third line of every cue, CR removed.
cue_texts() { tr -d '\r' <"$1" | awk 'NR % 4 == 3' | tr '\n' ' '; }
run_clips
[ "$status" -eq 1 ] || fail "datesrt-clip ended with status $status on a folder with two refused clips"
[[ $(sed -n 1p <<<"$out") == "00001.MTS -> 00001.srt: 2020/02/28 23:59:59 "* &&
    $(sed -n 2p <<<"$out") == "00002.MTS -> 00002.srt: 2021/01/17 17:33:17 "* &&
    $(wc -l <<<"$out") -eq 2 ]] || fail "datesrt-clip's lines for the dated clips: $out"
[[ $(wc -l <<<"$err") -eq 3 && $(sed -n 1p <<<"$err") == *00003.MTS* &&
    $(sed -n 2p <<<"$err") == *00004.MTS* &&
    $(sed -n 3p <<<"$err") == "4 clips: 2 written, 2 failed" ]] ||
    fail "datesrt-clip did not name the refused clips: $err"
[ "$(cue_texts "$clips/00001.srt")" = "2020/02/28 23:59:59 2020/02/29 11:11:11 " ] ||
    fail "00001.srt holds $(cue_texts "$clips/00001.srt")"
[ "$(cue_texts "$clips/00002.srt")" = "2021/01/17 17:33:17 " ] ||
    fail "00002.srt holds $(cue_texts "$clips/00002.srt")"
[ "$(cat "$clips/00003.srt")" = $'kept\r' ] || fail "the refused 00003.MTS changed 00003.srt"
files=$(find "$clips" -mindepth 1 -printf '%f\n' | LC_ALL=C sort | tr '\n' ' ')
[ "$files" = "00001.MTS 00001.srt 00002.MTS 00002.srt 00003.MTS 00003.srt 00004.MTS " ] ||
    fail "datesrt-clip left in the folder: $files"
failures=$err
rm "$clips"/0000[34].*
run_clips
[[ $status -eq 0 && $err == "2 clips: 2 written, 0 failed" ]] ||
    fail "datesrt-clip on the dated clips alone: status $status, $err"
echo "the installed datesrt-clip wrote the dated clips' files, named the refused ones and" \
    "left their files as they were, and ended with 1 then, with 0 otherwise"

# Every line datesrt-clip writes to standard error is one that datesrt-clip(1) lists under
# DIAGNOSTICS, with the clip's name as CLIP, a subtitle file's as NAME.srt and an option as
# OPTION, a folder's as FOLDER, an earlier clip's as EARLIER, the counts as COUNT, WRITTEN and
# FAILED, -o's folder as DIR: those of the refused clips and the counts above, and those of a
# missing clip, a folder without clips (twice, the second time with a slash), a clip whose
# subtitle file's name is a folder's, a clip given twice, one whose file the run wrote, no clip,
# an unknown option, -o without its folder and with a folder that is not there.
mkdir "$clips/folder" "$clips/00005.srt" "$clips/sub"
cp "$clips/00002.MTS" "$clips/00005.MTS"
cp "$clips/00002.MTS" "$clips/sub/00002.m2ts"
clip=$root/usr/bin/datesrt-clip
for args in "missing.MTS folder folder/ 00005.MTS" "-o . 00002.MTS ./00002.MTS sub/00002.m2ts" \
    "" "-x 00002.MTS" "-o" "-o nowhere 00002.MTS"; do
    status=0
    # The words of $args are the arguments, split on purpose.
    (cd "$clips" && "$clip" $args >/dev/null 2>"$scratch/clip-err.txt") || status=$?
    [ "$status" -eq 1 ] || fail "datesrt-clip $args ended with status $status, not 1"
    failures+=$'\n'$(tr -d '\r' <"$scratch/clip-err.txt")
done
diagnostics=$(MANWIDTH=200 man -l "$root/usr/share/man/man1/datesrt-clip.1.gz" |
    sed -n '/^DIAGNOSTICS/,/^SEE ALSO/s/^ *//p')
while IFS= read -r line; do
    case $line in
    "Usage: datesrt-clip [-o DIR] [--force] [--shift +H:MM] [--format FORMAT] CLIP-OR-FOLDER...")
        listed=$line ;;
    "datesrt-clip: unknown option "*) listed="datesrt-clip: unknown option OPTION" ;;
    "datesrt-clip: no folder after "*) listed="datesrt-clip: no folder after OPTION" ;;
    "datesrt-clip: -o "*": no such folder") listed="datesrt-clip: -o DIR: no such folder" ;;
    [0-9]*" clips: "*) listed="COUNT clips: WRITTEN written, FAILED failed" ;;
    *": no clips in it" | *": cannot read all of its folders") listed="FOLDER: ${line#*: }" ;;
    *": the same clip as "*) listed="CLIP: the same clip as EARLIER, read once" ;;
    *" in this run, not again")
        listed="CLIP: NAME.srt was written for EARLIER in this run, not again" ;;
    *) listed=$(sed -E 's/ [^ ]*\.srt( |$)/ NAME.srt\1/' <<<"CLIP: ${line#*: }") ;;
    esac
    grep -q -x -F -- "$listed" <<<"$diagnostics" ||
        fail "datesrt-clip wrote \"$line\", which datesrt-clip(1) does not list as \"$listed\""
done <<<"$failures"
echo "datesrt-clip(1) lists each of the $(wc -l <<<"$failures") failure lines seen:" \
    "$(sed 's/^[^:]*: //' <<<"$failures" | sort -u | tr '\n' ';')"
