#!/bin/sh
# The man pages: clean under groff's and man's warnings, with the sections a
# user looks for, the version they were configured with, and sniptv(1)
# served by the snipt page.
# Usage: man_test.sh DOCS_DIR VERSION
set -eu
[ $# -eq 2 ] || { echo "usage: $0 DOCS_DIR VERSION" >&2; exit 2; }
docs=$1
version=$2

. "${0%/*}/../support/checks.sh"
need groff groff
need man man-db

# man resolves .so requests from the top of a man tree.
mkdir -p "$tmp/man/man1"
cp "$docs/snipt.1" "$docs/sniptv.1" "$docs/snipt-render.1" "$tmp/man/man1/"

for page in snipt sniptv snipt-render; do
  file=man1/$page.1
  if ! (cd "$tmp/man" && groff -man -ww -z "$file") > "$tmp/err" 2>&1 || [ -s "$tmp/err" ]; then
    fail "groff -man -ww -z $page.1: $(cat "$tmp/err")"
  fi
  if ! (cd "$tmp/man" && MANWIDTH=80 man --warnings -l "$file") > "$tmp/$page.txt" 2> "$tmp/err" ||
      [ -s "$tmp/err" ]; then
    fail "man --warnings -l $page.1: $(cat "$tmp/err")"
  fi
done

# sniptv(1) is the snipt page: a link to it, which man -l follows from the
# source tree as man does in an installed one.
[ -L "$docs/sniptv.1" ] && [ "$(readlink "$docs/sniptv.1")" = snipt.1 ] ||
  fail "sniptv.1 is not a symbolic link to snipt.1"
cmp -s "$tmp/snipt.txt" "$tmp/sniptv.txt" || fail "man sniptv does not show the snipt page"
if ! MANWIDTH=80 man --warnings -l "$docs/sniptv.1" 2> "$tmp/err" | cmp -s - "$tmp/snipt.txt" ||
    [ -s "$tmp/err" ]; then
  fail "man -l $docs/sniptv.1 does not show the snipt page: $(cat "$tmp/err")"
fi

# Each page's footer gives the version, which nothing else on it names.
for page in snipt snipt-render; do
  footer=$(tail -n 1 "$tmp/$page.txt" | tr -s ' ')
  case $footer in
    "snipt $version "*) ;;
    *) fail "$page(1) footer: expected snipt $version, got [$footer]" ;;
  esac
  if grep -q '@' "$docs/$page.1"; then fail "$page.1 keeps a @...@ of its template"; fi
done

# section_titles PAGE: the section headings of the formatted page.
section_titles() {
  grep -E '^[A-Z][A-Z ]+$' "$tmp/$1.txt" | tr '\n' '|'
}
expected="NAME|SYNOPSIS|DESCRIPTION|OPTIONS|EXIT STATUS|ENVIRONMENT|EXAMPLES|FILES|SEE ALSO|"
[ "$(section_titles snipt)" = "$expected" ] ||
  fail "snipt sections: expected [$expected], got [$(section_titles snipt)]"
expected="NAME|SYNOPSIS|DESCRIPTION|OPTIONS|EXIT STATUS|ENVIRONMENT|DIAGNOSTICS|EXAMPLES|FILES|SEE ALSO|"
[ "$(section_titles snipt-render)" = "$expected" ] ||
  fail "snipt-render sections: expected [$expected], got [$(section_titles snipt-render)]"

# whatis finds both programs on the one page.
if ! sed -n '/^\.SH NAME$/{n;p;}' "$docs/snipt.1" | grep -q '^snipt, sniptv \\- '; then
  fail "the NAME line of snipt.1 does not name snipt and sniptv"
fi

# The messages the pages promise are the ones the programs print.
for message in "snipt-render: gs not found: install ghostscript" \
    "snipt-render: fonts Ryumin-Light and GothicBBB-Medium not found: install fonts-ipaexfont-mincho and fonts-ipaexfont-gothic" \
    "snipt-render: the document is incomplete: its writer failed or was stopped"; do
  grep -qF "$message" "$docs/snipt-render.1" || fail "snipt-render(1) lacks: $message"
done
for message in "snipt: read error: message" "snipt: write error: message" \
    "snipt: SOURCE_DATE_EPOCH is not a number of seconds: value" \
    "snipt: notes.txt: No such file or directory" \
    "snipt: line 12: the input ends at a Ctrl-Z (0x1A); what follows is not read" \
    "snipt: the input looks like EUC-JP; use --encoding=EUC-JP to read it as such" \
    "snipt: line 3: U+1F600 has no Shift-JIS form; drawn as" \
    "snipt: the input looks like UTF-8; use -u to read it as such" \
    "snipt: line n: the input is not UTF-8" \
    "Try 'snipt --help' for more information." \
    "snipt: write error: File too large"; do
  grep -qF "$message" "$tmp/snipt.txt" || fail "snipt(1) lacks: $message"
done

[ "$failures" -eq 0 ] || { echo "man pages: $failures checks failed" >&2; exit 1; }
echo "man pages: passed"
