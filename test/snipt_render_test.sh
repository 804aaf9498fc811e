#!/bin/sh
# Tests of snipt-render against the real Ghostscript and the IPAex fonts.
# Usage: snipt_render_test.sh CHECK SNIPT SNIPTV SNIPT_RENDER SOURCE_DIR
# CHECK is one of the checks below, each a function check_CHECK; the build
# reads the list from here.
set -eu
checks="documents vertical_origin vertical_glyphs errors names sandbox signals progress"
[ $# -eq 5 ] || { echo "usage: $0 CHECK SNIPT SNIPTV SNIPT_RENDER SOURCE_DIR" >&2; exit 2; }
check=$1 snipt=$2 sniptv=$3 render=$4 source=$5
# The font map snipt-render uses: below its directory in a build tree,
# beside it in an installed or source tree.
share=${render%/*}/share/snipt
[ -f "$share/cidfmap" ] || share=${render%/*}/../share/snipt
sample=$source/examples/kirinuki.sjis

. "${0%/*}/checks.sh"
work=$tmp

need() {
  command -v "$1" >/dev/null 2>&1 || { echo "$1 not found: install $2" >&2; exit 1; }
}

# The width and height of a PNG file, from its header.
png_size() {
  od -An -tu1 -j16 -N8 "$1" |
    awk '{ printf "%dx%d\n", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8 }'
}

# Runs gs as snipt-render does, with the font map in directory $1.
gs_with_map() {
  map=$1
  shift
  gs -q -dSAFER -dBATCH -dNOPAUSE -I"$map" "$@"
}

check_documents() {
  need gs ghostscript
  need pdffonts poppler-utils
  need pdfinfo poppler-utils
  for program in "$snipt" "$sniptv"; do
    name=${program##*/}
    "$program" < "$sample" > "$work/$name.ps"
    # The sample has nine lines: seven on page 1, two on page 2.
    "$render" -o "$work/$name.pdf" "$work/$name.ps" || fail "$name: to PDF"
    "$render" < "$work/$name.ps" > "$work/$name-stdout.pdf" || fail "$name: PDF to stdout"
    for pdf in "$work/$name.pdf" "$work/$name-stdout.pdf"; do
      expect_equal "$name: ${pdf##*/} begins" "%PDF-" "$(head -c 5 "$pdf")"
      expect_equal "$name: ${pdf##*/} pages" 2 "$(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }')"
      pdffonts "$pdf" > "$work/fonts"
      # Every font is an embedded IPAex font: no Courier, nothing left out.
      fonts=$(awk 'NR > 2 { sub(/^[A-Z]+\+/, "", $1); print $1 }' "$work/fonts" | sort -u | tr '\n' ' ')
      expect_equal "$name: ${pdf##*/} fonts" "IPAexGothic IPAexMincho " "$fonts"
      not_embedded=$(awk 'NR > 2 && $(NF-4) != "yes"' "$work/fonts")
      expect_equal "$name: ${pdf##*/} fonts not embedded" "" "$not_embedded"
    done
    "$render" -o "$work/$name.png" "$work/$name.ps" || fail "$name: to PNG"
    "$render" -r 72 -o "$work/$name-72.png" "$work/$name.ps" || fail "$name: to PNG at 72 dpi"
    expect_equal "$name: PNG pages" "$name-1.png $name-2.png " \
      "$(cd "$work" && echo "$name"-[0-9].png) "
    # A4 is 210 mm by 297 mm.
    expect_equal "$name: PNG size at 150 dpi" 1240x1754 "$(png_size "$work/$name-1.png")"
    expect_equal "$name: PNG size at 72 dpi" 595x842 "$(png_size "$work/$name-72-1.png")"
  done
  # Output names keep a % as it is.
  "$render" -o "$work/100%.pdf" "$work/snipt.ps" || fail "output name with %"
  [ -s "$work/100%.pdf" ] || fail "100%.pdf not written"
}

# The bounding box of one kanji (漢) at 40 points drawn from (300, 400) in
# FONT, with the map in MAP: "llx lly urx ury" in whole points, and the
# exact box after it.
glyph_box() {
  printf '%%!PS\n/%s findfont 40 scalefont setfont 300 400 moveto <3441> show showpage\n' "$2" \
    > "$work/glyph.ps"
  gs_with_map "$1" -sDEVICE=bbox "$share/prelude.ps" "$work/glyph.ps" 2>&1 |
    awk '/^%%BoundingBox/ { box = $2 " " $3 " " $4 " " $5 }
         /^%%HiResBoundingBox/ { hires = $2 " " $3 " " $4 " " $5 }
         END { print box " " hires }'
}

# vertical_placed MAP: 0 when the -V glyphs of both fonts lie in the em box
# under the pen, x 280 to 320 and y 360 to 400, and are the -H glyph moved
# by half an em left and 0.88 em down; otherwise prints why and returns 1.
vertical_placed() {
  placed=0
  for font in Ryumin-Light GothicBBB-Medium; do
    h=$(glyph_box "$1" "$font-H")
    v=$(glyph_box "$1" "$font-V")
    if ! echo "$h $v" | awk '{
          inside = $9 >= 280 && $10 >= 360 && $11 <= 320 && $12 <= 400
          for (i = 5; i <= 8; i++) {
            d = $(i + 8) - ($i - (i % 2 ? 20 : 35.2)); if (d < 0) d = -d
            if (d > 0.1) inside = 0
          }
          exit !inside }'; then
      echo "$font-V at [$v], -H at [$h]"
      placed=1
    fi
  done
  return $placed
}

check_vertical_origin() {
  need gs ghostscript
  if ! why=$(vertical_placed "$share"); then fail "with the font map: $why"; fi
  # Ryumin-Light-V, as measured: x 281 to 319, y 361 to 398.
  expect_equal "Ryumin-Light-V box" "281 361 319 398" \
    "$(glyph_box "$share" Ryumin-Light-V | cut -d' ' -f1-4)"
  # The check tells a map without the vertical metrics apart: its glyphs sit
  # where the horizontal ones do.
  mkdir "$work/no_cdevproc"
  grep -v CDevProc "$share/cidfmap" > "$work/no_cdevproc/cidfmap"
  if vertical_placed "$work/no_cdevproc" > /dev/null; then
    fail "the vertical check passes without the CDevProc"
  fi
  expect_equal "Ryumin-Light-V box without the CDevProc" "301 397 339 434" \
    "$(glyph_box "$work/no_cdevproc" Ryumin-Light-V | cut -d' ' -f1-4)"
}

# tree WHERE: a copy of the installed tree that snipt-render finds its font
# map in, for a map or prelude changed on purpose.
tree() {
  mkdir -p "$1/bin" "$1/share/snipt"
  cp "$render" "$1/bin/snipt-render"
  cp "$share/cidfmap" "$share/guard.ps" "$share/prelude.ps" "$1/share/snipt/"
}

# differing_codes RENDER FONT FIRST LAST: the JIS codes from FIRST to LAST
# (hex, within one block of rows) whose glyph outline in FONT-V differs from
# the one in FONT-H moved to the vertical origin, as the document sees them
# when RENDER renders it.
differing_codes() {
  cat > "$work/compare.ps" <<EOF
%!PS
/H /$2-H findfont 100 scalefont def
/V /$2-V findfont 100 scalefont def
/code 2 string def
/box { { pathbbox } stopped { [ 0 0 0 0 ] } { 4 array astore } ifelse } def
16#$3 -8 bitshift 1 16#$4 -8 bitshift { /row exch def
  16#21 1 16#7e { /cell exch def
    /c row 256 mul cell add def
    c 16#$3 ge c 16#$4 le and {
      code 0 row put code 1 cell put
      newpath H setfont 0 0 moveto code true charpath box /h exch def
      newpath V setfont 50 88 moveto code true charpath box /v exch def
      false 0 1 3 { dup h exch get exch v exch get sub abs 0.05 gt or } for
      { c 16 10 string cvrs print ( ) print } if
    } if
  } for
} for
flush newpath showpage
EOF
  # What the document prints comes on snipt-render's standard error.
  "$1" -o "$work/compare.pdf" "$work/compare.ps" 2>&1
}

check_vertical_glyphs() {
  need gs ghostscript
  for font in Ryumin-Light GothicBBB-Medium; do
    # Every kanji of JIS levels 1 and 2 is drawn upright in vertical text
    # with the glyph it has in horizontal text, not a variant form.
    for range in 3021-4F53 5021-7426; do
      first=${range%-*} last=${range#*-}
      expect_equal "$font-V kanji $first to $last that differ from -H" "" \
        "$(differing_codes "$render" "$font" "$first" "$last")"
    done
    # The vertical forms stay: 、。ー「 differ from their horizontal glyphs.
    for code in 2122 2123 213C 2156; do
      expect_equal "$font-V $code differs from -H" "$code " \
        "$(differing_codes "$render" "$font" "$code" "$code")"
    done
  done
  # Without the prelude Ghostscript puts variants in: 駅 (3158) as 驛.
  tree "$work/no_prelude"
  echo '%!PS' > "$work/no_prelude/share/snipt/prelude.ps"
  for font in Ryumin-Light GothicBBB-Medium; do
    case " $(differing_codes "$work/no_prelude/bin/snipt-render" "$font" 3158 3158) " in
      *" 3158 "*) ;;
      *) fail "$font: the check does not tell a run without the prelude apart" ;;
    esac
  done
}

# expect_run WHAT STATUS MESSAGE COMMAND...: the command exits with STATUS
# and writes MESSAGE as its whole standard error.
expect_run() {
  what=$1 status=$2 message=$3
  shift 3
  set +e
  "$@" > "$work/out" 2> "$work/err"
  actual=$?
  set -e
  expect_equal "$what: exit status" "$status" "$actual"
  expect_equal "$what: message" "$message" "$(cat "$work/err")"
}

# expect_stop WHAT LINE COMMAND...: the command exits with 1 and LINE is the
# last line of its standard error, after what Ghostscript said.
expect_stop() {
  what=$1 line=$2
  shift 2
  set +e
  "$@" > "$work/out" 2> "$work/err"
  actual=$?
  set -e
  expect_equal "$what: exit status" 1 "$actual"
  expect_equal "$what: last line" "$line" "$(tail -n 1 "$work/err")"
}

# pages PDF: its number of pages.
pages() {
  pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ { print $2 }'
}

check_errors() {
  need gs ghostscript
  need pdfinfo poppler-utils
  "$snipt" < "$sample" > "$work/doc.ps"
  try="Try 'snipt-render --help' for more information."

  expect_run "--help" 0 "" "$render" --help
  case $(cat "$work/out") in
    "Usage: snipt-render [-o OUT.pdf|OUT.png] [-r DPI] [FILE]"*) ;;
    *) fail "--help: no usage line" ;;
  esac
  expect_run "-h" 0 "" "$render" -h

  expect_run "unknown option" 2 "snipt-render: unknown option: -x
$try" "$render" -x "$work/doc.ps"
  expect_run "-o without a name" 2 "snipt-render: option -o needs a file name
$try" "$render" -o
  expect_run "-r without a value" 2 "snipt-render: option -r needs a resolution
$try" "$render" -r
  expect_run "output neither PDF nor PNG" 2 "snipt-render: output name must end in .pdf or .png: out.ps
$try" "$render" -o out.ps "$work/doc.ps"
  for dpi in 72dpi 1 9 010 2401 100000 99999999999999999999; do
    expect_run "resolution $dpi" 2 "snipt-render: resolution must be a whole number from 10 to 2400 dots per inch: $dpi
$try" "$render" -r "$dpi" -o "$work/x.png" "$work/doc.ps"
  done
  [ ! -e "$work/x-1.png" ] || fail "a resolution out of range wrote a page"
  expect_run "resolution 10" 0 "" "$render" -r 10 -o "$work/r10.png" "$work/doc.ps"
  expect_equal "resolution 10: pages" "r10-1.png r10-2.png" "$(cd "$work" && echo r10-*.png)"
  expect_run "two input files" 2 "snipt-render: only one input file may be given
$try" "$render" "$work/doc.ps" "$work/doc.ps"
  expect_run "missing input" 1 "snipt-render: $work/none.ps: no such file" \
    "$render" -o "$work/x.pdf" "$work/none.ps"
  expect_run "a directory as input" 1 "snipt-render: $work: cannot read" \
    "$render" -o "$work/x.pdf" "$work"

  # Input that is no document, or a document without a page: a message that
  # says so, and the PDF written before is kept as it was.
  "$render" -o "$work/good.pdf" "$work/doc.ps"
  cp "$work/good.pdf" "$work/good.copy"
  printf 'notes\n' > "$work/notes.txt"
  : > "$work/empty.ps"
  printf '%%!PS-Adobe-3.0\n%%%%Pages: 0\n' > "$work/no_pages.ps"
  printf '%%!PS\n/Helvetica findfont 10 scalefont setfont\n' > "$work/no_showpage.ps"
  printf '%%PDF-1.4\n' > "$work/a.pdf"
  mkdir "$work/tmpdir"
  while read -r name problem; do
    expect_run "$name" 1 "snipt-render: $work/$name: $problem" \
      env TMPDIR="$work/tmpdir" "$render" -o "$work/good.pdf" "$work/$name"
    cmp -s "$work/good.pdf" "$work/good.copy" || fail "$name: the earlier PDF was changed"
  done <<EOF
notes.txt not a snipt document (no %!PS first line)
a.pdf not a snipt document (no %!PS first line)
empty.ps empty, not a snipt document
no_pages.ps the document has no pages
no_showpage.ps the document has no pages
EOF
  expect_run "empty standard input" 1 "snipt-render: standard input: empty, not a snipt document" \
    "$render" -o "$work/good.pdf" < /dev/null
  cmp -s "$work/good.pdf" "$work/good.copy" || fail "empty standard input: the earlier PDF was changed"
  expect_equal "no temporary file left" "" "$(cd "$work" && ls -A | grep '^\.snipt-render' || true)"
  expect_equal "no temporary directory left" "" "$(ls -A "$work/tmpdir")"

  # The output's directory is named when it is to blame.
  expect_run "output directory missing" 1 "snipt-render: $work/none: no such directory" \
    "$render" -o "$work/none/x.pdf" "$work/doc.ps"
  mkdir "$work/locked"
  chmod a-w "$work/locked"
  if touch "$work/locked/probe" 2> /dev/null; then
    # Permissions do not stop root; a directory in /sys does.
    rm "$work/locked/probe"
    locked=/sys
  else
    locked=$work/locked
  fi
  expect_run "output directory not writable" 1 "snipt-render: cannot write to directory $locked" \
    "$render" -o "$locked/x.pdf" "$work/doc.ps"
  [ ! -e "$locked/x.pdf" ] || fail "output directory not writable: a PDF appeared"
  mkdir "$work/out.pdf"
  expect_run "output is a directory" 1 "snipt-render: $work/out.pdf: is a directory" \
    "$render" -o "$work/out.pdf" "$work/doc.ps"

  expect_run "standard output full" 1 "snipt-render: write error on standard output" \
    sh -c 'exec "$0" "$1" > /dev/full' "$render" "$work/doc.ps"

  # Without gs on the PATH.
  mkdir "$work/bin"
  expect_run "no gs" 1 "snipt-render: gs not found: install ghostscript" \
    env PATH="$work/bin" "$render" -o "$work/x.pdf" "$work/doc.ps"

  # One gs process renders, the font check included.
  mkdir "$work/counting"
  printf '#!/bin/sh\necho gs >> "%s/gs-runs"\nexec %s "$@"\n' "$work" "$(command -v gs)" \
    > "$work/counting/gs"
  chmod +x "$work/counting/gs"
  PATH="$work/counting:$PATH" "$render" -o "$work/counted.pdf" "$work/doc.ps" ||
    fail "with gs counted: no PDF"
  expect_equal "gs runs a render" 1 "$(wc -l < "$work/gs-runs")"

  # An installed tree whose map names fonts that are not there: no output,
  # and the packages to install.
  tree "$work/tree"
  sed 's#(/usr/share/fonts/[^)]*)#(/nonexistent/font.ttf)#' "$share/cidfmap" \
    > "$work/tree/share/snipt/cidfmap"
  expect_run "both fonts missing" 1 \
    "snipt-render: fonts Ryumin-Light and GothicBBB-Medium not found: install fonts-ipaexfont-mincho and fonts-ipaexfont-gothic" \
    "$work/tree/bin/snipt-render" -o "$work/missing.pdf" "$work/doc.ps"
  [ ! -e "$work/missing.pdf" ] || fail "both fonts missing: a PDF was written"
  sed 's#(/usr/share/fonts/[^)]*ipaexg.ttf)#(/nonexistent/ipaexg.ttf)#' "$share/cidfmap" \
    > "$work/tree/share/snipt/cidfmap"
  expect_run "Gothic missing" 1 \
    "snipt-render: font GothicBBB-Medium not found: install fonts-ipaexfont-gothic" \
    "$work/tree/bin/snipt-render" -o "$work/missing.pdf" < "$work/doc.ps"
  [ ! -e "$work/missing.pdf" ] || fail "Gothic missing: a PDF was written"
  rm "$work/tree/share/snipt/cidfmap"
  expect_run "no font map" 1 \
    "snipt-render: font map not found in $work/tree/bin/../share/snipt: reinstall snipt" \
    "$work/tree/bin/snipt-render" -o "$work/missing.pdf" "$work/doc.ps"

  # A document Ghostscript stops on: its message, then ours, and no file.
  printf '%%!PS\nnosuchoperator\n' > "$work/broken.ps"
  expect_stop "broken document" "snipt-render: gs could not render $work/broken.ps" \
    "$render" -o "$work/broken.pdf" "$work/broken.ps"
  grep -q 'undefined' "$work/err" || fail "broken document: no Ghostscript message"
  [ ! -e "$work/broken.pdf" ] || fail "broken document: a PDF was written"
  expect_stop "broken document on stdin" "snipt-render: gs could not render standard input" \
    "$render" < "$work/broken.ps"
  expect_equal "broken document on stdin: standard output" "" "$(cat "$work/out")"
}

# Every name is a plain file name, whatever Ghostscript would make of it.
check_names() {
  need gs ghostscript
  need pdfinfo poppler-utils
  mkdir "$work/names"
  "$snipt" < "$sample" > "$work/names/doc.ps"
  cd "$work/names"
  printf -- '-sDEVICE=txtwrite\n-sOutputFile=from-args.txt\n' > ARGS
  while IFS=';' read -r input output; do
    [ -e "./$input" ] || cp doc.ps "./$input"
    case $output in */*) mkdir -p "./${output%/*}" ;; esac
    expect_run "$input to $output" 0 "" "$render" -o "$output" -- "$input"
    expect_equal "$input to $output: pages" 2 "$(pages "./$output")"
  done <<'EOF'
%pipe%touch X;pipe.pdf
@ARGS;args.pdf
-dNOSAFER;dash.pdf
|touch X;bar.pdf
doc.ps;|touch Y #.pdf
doc.ps;%pipe%touch Y.pdf
doc.ps;-sDEVICE=bbox.pdf
doc.ps;@ARGS.pdf
doc.ps;100%d.pdf
doc.ps;%pipe%touch Y/in a directory.pdf
doc.ps;-d/in a directory.pdf
doc.ps;@DIR/in a directory.pdf
EOF
  "$render" -o "-o%d.png" doc.ps || fail "PNG name with - and %: no pages"
  expect_equal "PNG name with - and %" "-o%d-1.png -o%d-2.png" "$(echo ./-o%d-*.png | sed 's#\./##g')"
  "$render" -o "%pipe%touch Y/-o%d.png" doc.ps || fail "PNG in a directory named %pipe%: no pages"
  expect_equal "PNG in a directory named %pipe%" "-o%d-1.png -o%d-2.png" \
    "$(cd "%pipe%touch Y" && echo ./-o%d-*.png | sed 's#\./##g')"
  for file in X Y from-args.txt; do
    [ ! -e "$file" ] || fail "a name ran or read something: $file exists"
  done
}

# The document can write, delete and rename nothing but its own output: not
# in the shared temporary directory, not beside its output, and gs's own
# temporary directory goes when the render ends.
check_sandbox() {
  need gs ghostscript
  shared_tmp=${TMPDIR:-/tmp}
  victim=$(mktemp "$shared_tmp/snipt-render-victim.XXXXXX")
  trap 'rm -rf "$tmp" "$victim" "$victim-new"' EXIT
  echo kept > "$victim"
  mkdir "$work/dest" "$work/tmpdir"
  while IFS=';' read -r what body; do
    printf '%%!PS\n%s\nshowpage\n' "$body" > "$work/attack.ps"
    expect_stop "$what" "snipt-render: gs could not render $work/attack.ps" \
      "$render" -o "$work/dest/attack.pdf" "$work/attack.ps"
    expect_equal "$what: the victim" kept "$(cat "$victim" 2>/dev/null)"
    [ ! -e "$victim-new" ] || fail "$what: $victim-new was made"
    expect_equal "$what: the output directory" "" "$(ls -A "$work/dest")"
  done <<EOF
deletes a file in $shared_tmp;($victim) deletefile
renames a file in $shared_tmp;($victim) ($victim-new) renamefile
makes a file in $shared_tmp;($victim-new) (w) file closefile
writes beside its output;($work/dest/outside) (w) file closefile
EOF
  # Its own temporary files are removed with the directory: from the last one
  # .tempfile makes, the document goes on to write into that directory.
  printf '%%!PS\nnull (w) .tempfile closefile (x) concatstrings (w) file closefile showpage\n' \
    > "$work/own.ps"
  TMPDIR=$work/tmpdir "$render" < "$work/own.ps" > "$work/own.pdf" ||
    fail "a document writing into its temporary directory: not rendered"
  expect_equal "its temporary directory, after" "" "$(ls -A "$work/tmpdir")"
}

# gs_children PID: the gs processes PID started.
gs_children() {
  ps -o pid=,comm= --ppid "$1" | awk '$2 == "gs" { print $1 }'
}

# A render stopped by a signal leaves the earlier output as it was, and no
# temporary file, directory or gs process behind.
check_signals() {
  need gs ghostscript
  # A page, then a loop that never ends.
  printf '%%!PS\nshowpage\n{ } loop\n' > "$work/endless.ps"
  mkdir "$work/dest" "$work/tmpdir"
  for case in "INT 130" "TERM 143"; do
    signal=${case% *} expected=${case#* }
    echo earlier > "$work/dest/endless.pdf"
    # Started in the background here, so the signal must be let through.
    env --default-signal=INT,TERM TMPDIR="$work/tmpdir" \
      "$render" -o "$work/dest/endless.pdf" "$work/endless.ps" 2> "$work/err" &
    pid=$!
    # Once gs has run for a second it is past the first page.
    running=
    for _ in $(seq 100); do
      running=$(gs_children "$pid")
      [ -z "$running" ] || break
      sleep 0.1
    done
    sleep 1
    running=$(gs_children "$pid")
    [ -n "$running" ] || fail "$signal: gs did not start rendering"
    kill -s "$signal" "$pid"
    for _ in $(seq 100); do
      kill -0 "$pid" 2> /dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2> /dev/null; then
      fail "$signal: snipt-render still runs 10 s after the signal"
      # What it waits for, so that the test goes on.
      [ -z "$running" ] || kill $running
    fi
    set +e
    wait "$pid" 2> /dev/null
    status=$?
    set -e
    expect_equal "$signal: exit status" "$expected" "$status"
    expect_equal "$signal: message" "" "$(cat "$work/err")"
    expect_equal "$signal: the earlier output" earlier "$(cat "$work/dest/endless.pdf")"
    expect_equal "$signal: left in the directory" "endless.pdf" "$(ls -A "$work/dest")"
    expect_equal "$signal: left in TMPDIR" "" "$(ls -A "$work/tmpdir")"
    for gs_pid in $running; do
      if kill -0 "$gs_pid" 2> /dev/null; then
        fail "$signal: gs $gs_pid still runs"
        kill "$gs_pid"
      fi
    done
  done
}

# A line a page when standard error is a terminal, with the total when the
# document gives it; nothing when it is not.
check_progress() {
  need gs ghostscript
  need script bsdutils
  "$snipt" < "$sample" > "$work/doc.ps"
  expect_run "not a terminal" 0 "" "$render" -o "$work/quiet.pdf" "$work/doc.ps"
  script -qec "\"$render\" -o \"$work/file.pdf\" \"$work/doc.ps\"" /dev/null > "$work/tty" ||
    fail "on a terminal: render failed"
  expect_equal "on a terminal, from a file" \
    "snipt-render: page 1 of 2 snipt-render: page 2 of 2 " "$(tr -d '\r' < "$work/tty" | tr '\n' ' ')"
  script -qec "\"$render\" -o \"$work/stdin.pdf\" < \"$work/doc.ps\"" /dev/null > "$work/tty" ||
    fail "on a terminal: render failed"
  expect_equal "on a terminal, from standard input" \
    "snipt-render: page 1 snipt-render: page 2 " "$(tr -d '\r' < "$work/tty" | tr '\n' ' ')"
}

case " $checks " in
  *" $check "*) "check_$check" ;;
  *) echo "unknown check: $check" >&2; exit 2 ;;
esac
[ "$failures" -eq 0 ] || { echo "$check: $failures failed" >&2; exit 1; }
echo "$check: passed"
