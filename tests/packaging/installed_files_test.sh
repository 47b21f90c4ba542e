#!/bin/sh
# Installs the build into a scratch root as the package does and checks what a
# desktop and a terminal find there: a valid desktop entry, the program and
# icon it names, the command line, and a man page that lists every option of
# the installed program's --help.
# Usage: installed_files_test.sh CMAKE BUILD-FOLDER
set -eu
cmake=$1
build=$2

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

DESTDIR=$root "$cmake" --install "$build" --prefix /usr >/dev/null

entry=$root/usr/share/applications/zavoruvor.desktop
[ -f "$entry" ] || fail "no desktop entry at $entry"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
entry_key() { sed -n "s/^$1=//p" "$entry"; }
window=$(entry_key Exec | cut -d' ' -f1)
[ -x "$root/usr/bin/$window" ] || fail "the entry starts $window, which is not in /usr/bin"
icon=$(entry_key Icon)
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the entry's icon $icon is not installed"

batch=$root/usr/bin/zavoruvor-batch
[ -x "$batch" ] || fail "zavoruvor-batch is not in /usr/bin"
page=$root/usr/share/man/man1/zavoruvor-batch.1.gz
[ -f "$page" ] || fail "no man page at $page"
# Wide lines, so that no option is broken across two; plain ASCII hyphens.
LC_ALL=C MANWIDTH=250 man -l "$page" >"$root/manual.txt" 2>"$root/man-warnings.txt"
[ ! -s "$root/man-warnings.txt" ] || fail "man warns: $(cat "$root/man-warnings.txt")"
version=$("$batch" --version)
grep -qF "$version" "$root/manual.txt" || fail "the man page is not that of $version"
# Every long option the help names, and the short ones beside them.
options=$("$batch" --help | grep -oE -- '(--[a-z][a-z-]*|, -[a-zA-Z]\b)' | sed 's/^, //' | sort -u)
[ -n "$options" ] || fail "--help names no options"
for option in $options; do
    grep -qE -- "(^|[^a-zA-Z-])$option([^a-zA-Z-]|\$)" "$root/manual.txt" || fail "the man page does not list $option"
done
echo "$(echo "$options" | wc -l) options in the man page; entry, programs and icon in place"
