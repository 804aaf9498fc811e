#!/bin/sh
# Tests of what snipt-render hands on and where: the PDF's content, the
# outputs it writes and the files and settings it is given, against the
# real Ghostscript.
# Usage: render_outputs_test.sh CHECK SNIPT SNIPTV SNIPT_RENDER SOURCE_DIR
# CHECK is one of the checks below, each a function check_CHECK; the build
# reads the list from here.
set -eu
checks="same_pdf actions colon_tmpdir"
[ $# -eq 5 ] || { echo "usage: $0 CHECK SNIPT SNIPTV SNIPT_RENDER SOURCE_DIR" >&2; exit 2; }
check=$1 snipt=$2 sniptv=$3 render=$4 source=$5
sample=$source/examples/kirinuki.sjis

. "${0%/*}/checks.sh"
work=$tmp

check_same_pdf() {
  need gs ghostscript
  "$snipt" < "$sample" > "$work/doc.ps"
  "$render" -o "$work/first.pdf" "$work/doc.ps" || fail "first PDF"
  # A second later the clock reads otherwise.
  sleep 1
  "$render" < "$work/doc.ps" > "$work/second.pdf" || fail "second PDF"
  cmp "$work/first.pdf" "$work/second.pdf" || fail "one document gave two PDFs"
}

# An action in a link annotation or the document's opening, each way a
# viewer could be made to run something.
check_actions() {
  need gs ghostscript
  for action in \
    "/OpenAction << /S /JavaScript /JS (app.alert\\(1\\)) >> /DOCVIEW|/OpenAction" \
    "/Rect [0 0 9 9] /Action << /Subtype /Launch /F (/bin/sh) >> /Subtype /Link /ANN|/Launch" \
    "/Rect [0 0 9 9] /Action << /Subtype /URI /URI (http://x.invalid/) >> /Subtype /Link /ANN|/URI"; do
    rm -f "$work"/active*
    printf '%%!PS\n[ %s pdfmark\nshowpage\n' "${action%|*}" > "$work/active.ps"
    status=0
    "$render" -o "$work/active.pdf" "$work/active.ps" 2> "$work/err" || status=$?
    expect_equal "${action#*|}: status" 1 "$status"
    expect_equal "${action#*|}: message" \
      "snipt-render: $work/active.ps: the PDF would hold active content (${action#*|}): not written" \
      "$(cat "$work/err")"
    [ ! -e "$work/active.pdf" ] || fail "${action#*|}: a PDF was written"
    # SVG pages are made from the PDF, which pdftocairo turns into links.
    if command -v pdftocairo > /dev/null; then
      "$render" -o "$work/active.svg" "$work/active.ps" 2> /dev/null && fail "${action#*|}: SVG written"
      [ ! -e "$work/active-1.svg" ] || fail "${action#*|}: SVG written"
    fi
  done
}

# gs splits its font map's directory at a ':': a TMPDIR of "DIR:" once had
# it read DIR/cidfmap, outside the sandbox.
check_colon_tmpdir() {
  need gs ghostscript
  mkdir "$work/evil" "$work/evil:"
  printf '%%!PS\n(%s) (w) file closefile\n' "$work/written" > "$work/evil/cidfmap"
  "$snipt" < "$sample" > "$work/doc.ps"
  TMPDIR=$work/evil: "$render" -o "$work/doc.pdf" "$work/doc.ps" || fail "TMPDIR with a colon"
  [ ! -e "$work/written" ] || fail "a cidfmap outside the work directory was run"
  [ -s "$work/doc.pdf" ] || fail "no PDF"
  expect_equal "left in TMPDIR" "" "$(ls -A "$work/evil:")"
}

case " $checks " in
  *" $check "*) "check_$check" ;;
  *) echo "unknown check: $check" >&2; exit 2 ;;
esac
[ "$failures" -eq 0 ] || { echo "$check: $failures failed" >&2; exit 1; }
echo "$check: passed"
