#!/bin/sh
# Tests of snipt-render against the real Ghostscript and the IPAex fonts.
# Usage: snipt_render_test.sh CHECK SNIPT SNIPTV SNIPT_RENDER SOURCE_DIR
# CHECK is one of documents, vertical_origin, vertical_glyphs, errors.
set -eu
[ $# -eq 5 ] || { echo "usage: $0 CHECK SNIPT SNIPTV SNIPT_RENDER SOURCE_DIR" >&2; exit 2; }
check=$1 snipt=$2 sniptv=$3 render=$4 source=$5
# The font map snipt-render uses: below its directory in a build tree,
# beside it in an installed or source tree.
share=${render%/*}/share/snipt
[ -f "$share/cidfmap" ] || share=${render%/*}/../share/snipt
sample=$source/examples/kirinuki.sjis

. "${0%/*}/../test/checks.sh"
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

# differing_codes FONT FIRST LAST [PRELUDE]: the JIS codes from FIRST to LAST
# (hex, within one block of rows) whose glyph outline in FONT-V differs from
# the one in FONT-H moved to the vertical origin.
differing_codes() {
  cat > "$work/compare.ps" <<EOF
/H /$1-H findfont 100 scalefont def
/V /$1-V findfont 100 scalefont def
/code 2 string def
/box { { pathbbox } stopped { [ 0 0 0 0 ] } { 4 array astore } ifelse } def
16#$2 -8 bitshift 1 16#$3 -8 bitshift { /row exch def
  16#21 1 16#7e { /cell exch def
    /c row 256 mul cell add def
    c 16#$2 ge c 16#$3 le and {
      code 0 row put code 1 cell put
      newpath H setfont 0 0 moveto code true charpath box /h exch def
      newpath V setfont 50 88 moveto code true charpath box /v exch def
      false 0 1 3 { dup h exch get exch v exch get sub abs 0.05 gt or } for
      { c 16 10 string cvrs print ( ) print } if
    } if
  } for
} for
flush
EOF
  gs_with_map "$share" -dNODISPLAY ${4:+"$4"} "$work/compare.ps"
}

check_vertical_glyphs() {
  need gs ghostscript
  for font in Ryumin-Light GothicBBB-Medium; do
    # Every kanji of JIS levels 1 and 2 is drawn upright in vertical text
    # with the glyph it has in horizontal text, not a variant form.
    for range in 3021-4F53 5021-7426; do
      first=${range%-*} last=${range#*-}
      expect_equal "$font-V kanji $first to $last that differ from -H" "" \
        "$(differing_codes "$font" "$first" "$last" "$share/prelude.ps")"
    done
    # The vertical forms stay: 、。ー「 differ from their horizontal glyphs.
    for code in 2122 2123 213C 2156; do
      expect_equal "$font-V $code differs from -H" "$code " \
        "$(differing_codes "$font" "$code" "$code" "$share/prelude.ps")"
    done
    # Without the prelude Ghostscript puts variants in: 駅 (3158) as 驛.
    case " $(differing_codes "$font" 3158 3158) " in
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

check_errors() {
  need gs ghostscript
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
  expect_run "resolution not a number" 2 "snipt-render: resolution must be a whole number of dots per inch: 72dpi
$try" "$render" -r 72dpi -o "$work/x.png" "$work/doc.ps"
  expect_run "two input files" 2 "snipt-render: only one input file may be given
$try" "$render" "$work/doc.ps" "$work/doc.ps"
  expect_run "missing input" 1 "snipt-render: $work/none.ps: no such file" \
    "$render" -o "$work/x.pdf" "$work/none.ps"
  expect_run "a directory as input" 1 "snipt-render: $work: cannot read" \
    "$render" -o "$work/x.pdf" "$work"

  # Without gs on the PATH.
  mkdir "$work/bin"
  expect_run "no gs" 1 "snipt-render: gs not found: install ghostscript" \
    env PATH="$work/bin" /bin/sh "$render" -o "$work/x.pdf" "$work/doc.ps"

  # An installed tree whose map names fonts that are not there: no output,
  # and the packages to install.
  mkdir -p "$work/tree/bin" "$work/tree/share/snipt"
  cp "$render" "$work/tree/bin/snipt-render"
  cp "$share/prelude.ps" "$work/tree/share/snipt/"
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
    "$work/tree/bin/snipt-render" -o "$work/missing.pdf" "$work/doc.ps"
  rm "$work/tree/share/snipt/cidfmap"
  expect_run "no font map" 1 \
    "snipt-render: font map not found in $work/tree/bin/../share/snipt: reinstall snipt" \
    "$work/tree/bin/snipt-render" -o "$work/missing.pdf" "$work/doc.ps"

  # A document Ghostscript stops on: its message, then ours.
  printf '%%!PS\nnosuchoperator\n' > "$work/broken.ps"
  set +e
  "$render" -o "$work/broken.pdf" "$work/broken.ps" 2> "$work/err"
  status=$?
  set -e
  expect_equal "broken document: exit status" 1 "$status"
  grep -q 'undefined' "$work/err" || fail "broken document: no Ghostscript message"
  expect_equal "broken document: last line" "snipt-render: gs could not render $work/broken.ps" \
    "$(tail -n 1 "$work/err")"
  set +e
  "$render" < "$work/broken.ps" > /dev/null 2> "$work/err"
  set -e
  expect_equal "broken document on stdin: last line" \
    "snipt-render: gs could not render standard input" "$(tail -n 1 "$work/err")"
}

case $check in
  documents) check_documents ;;
  vertical_origin) check_vertical_origin ;;
  vertical_glyphs) check_vertical_glyphs ;;
  errors) check_errors ;;
  *) echo "unknown check: $check" >&2; exit 2 ;;
esac
[ "$failures" -eq 0 ] || { echo "$check: $failures failed" >&2; exit 1; }
echo "$check: passed"
