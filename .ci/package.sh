#!/usr/bin/env bash
# CI: the install and the Debian package. Checks what `cmake --install` puts where, builds the
# .deb, has lintian check it (no error, no warning), checks its control fields and contents,
# unpacks it into a scratch root with dpkg -x and runs the installed program once on the
# installed sample playlist, comparing console, status and every file with the reference
# outputs. The installed README's links lead to files that the package holds.
set -euo pipefail
cd "$(dirname "$0")/.."

# dpkg-dev brings dpkg-shlibdeps, which works out the package's dependencies; man-db renders
# the manual page; lintian is Debian's own checker of packages; binutils brings readelf.
source .ci/lib/install-missing.bash
source .ci/lib/shared-build.bash
source .ci/lib/readme.bash
install_missing cmake g++ libgtest-dev dpkg-dev man-db lintian binutils

fail() {
    echo "package test: $*" >&2
    exit 1
}

shared_build

scratch=$(mktemp -d /tmp/datesrt-package.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# cmake --install: the program in bin/, the manual page in share/man/man1/.
cmake --install build --prefix "$scratch/prefix"
[ -x "$scratch/prefix/bin/datesrt" ] || fail "cmake --install put no bin/datesrt"
[ -f "$scratch/prefix/share/man/man1/datesrt.1" ] || fail "no share/man/man1/datesrt.1"

# The manual page renders without a warning from groff.
warnings=$(MANWIDTH=80 man --warnings -l "$scratch/prefix/share/man/man1/datesrt.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"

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
needed=$(readelf -d build/datesrt | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
[ "$needed" = libc.so.6 ] || fail "build/datesrt needs $(echo $needed), not libc.so.6 alone"
grep -q -x 'libc6 (>= [0-9][^,]*)' <<<"$(field Depends)" ||
    fail "Depends is \"$(field Depends)\", not a versioned libc6 alone"

root=$scratch/root
dpkg -x "$deb" "$root"
[ -x "$root/usr/bin/datesrt" ] || fail "the package has no /usr/bin/datesrt"
[ -f "$root/usr/share/man/man1/datesrt.1.gz" ] || fail "the package has no datesrt.1.gz"
rendered=$(MANWIDTH=80 man -l "$root/usr/share/man/man1/datesrt.1.gz")
grep -q 'BOUNDS AND SAFETY' <<<"$rendered" || fail "the packaged manual page does not render"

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
