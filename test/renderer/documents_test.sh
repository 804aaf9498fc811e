#!/bin/sh
# The documents of both programs rendered to PDF, PNG and SVG: their fonts,
# pages and paper, vertical glyphs under the pen, and transparent pages.
# Through the real programs, Ghostscript and the IPAex fonts.
# Usage: documents_test.sh CHECK SNIPT SNIPTV SNIPT_RENDER SOURCE_DIR
# CHECK is one of the checks below, each a function check_CHECK; the build
# reads the list from here.
set -eu
checks="documents paper vertical_origin vertical_glyphs transparent"
. "${0%/*}/render_checks.sh"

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

# ink_box PNG: "left top right bottom" of the pixels darker than mid-gray,
# as fractions of the width and the height, y from the top; "none" on a
# blank page.
ink_box() {
  python3 - "$1" "$oracles" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from png_image import read_gray_png
width, height, rows = read_gray_png(sys.argv[1])
xs = [x for row in rows for x, v in enumerate(row) if v < 128]
ys = [y for y, row in enumerate(rows) if min(row) < 128]
if xs:
    print("%.2f %.2f %.2f %.2f" % (min(xs) / width, min(ys) / height, max(xs) / width,
                                   max(ys) / height))
else:
    print("none")
PY
}

# The pages are of the document's paper and the right way up: PDF, PNG and
# SVG pages of one size, none turned by /Rotate, and the one line of a
# landscape document across the top of its wide page (the one column of
# sniptv's down its right side), as the text reads.
check_paper() {
  need pdfinfo poppler-utils
  need pdftocairo poppler-utils
  need python3 python3
  line='雑誌の切り抜きを並べて'
  # program, options, the pages' size in points, the ink's place
  while IFS='|' read -r program options size place; do
    name="${program##*/}$options"
    printf '%s\n' "$line" | "$program" -u -s 1 $options > "$work/doc.ps"
    rm -f "$work"/doc*.png "$work"/doc*.svg
    "$render" -o "$work/doc.pdf" "$work/doc.ps" || fail "$name: to PDF"
    "$render" -r 72 -o "$work/doc.png" "$work/doc.ps" || fail "$name: to PNG"
    "$render" -o "$work/doc.svg" "$work/doc.ps" || fail "$name: to SVG"
    pdf=$(pdfinfo "$work/doc.pdf" | awk '/^Page size:/ { printf "%sx%s", $3, $5 } /^Page rot:/ { printf " rot %s", $3 }')
    expect_equal "$name: PDF page" "$size rot 0" "$pdf"
    expect_equal "$name: PNG at 72 dpi" "$size" "$(png_size "$work/doc-1.png")"
    svg=$(grep -o -m1 '<svg [^>]*' "$work/doc-1.svg" | sed 's/.*width="\([0-9.]*\)pt" height="\([0-9.]*\)pt".*/\1x\2/')
    expect_equal "$name: SVG page" "$size" "$svg"
    box=$(ink_box "$work/doc-1.png")
    echo "$box" | awk -v p="$place" '{
      if (p == "top") ok = $2 < 0.25 && $4 < 0.3 && $3 - $1 > 0.4
      if (p == "right") ok = $1 > 0.7 && $2 < 0.25 && $4 - $2 > 0.4 && $3 - $1 < 0.2 }
      END { exit !ok }' || fail "$name: ink at $box, not along the $place"
  done <<EOF2
$snipt| -l|842x595|top
$sniptv| -l|842x595|right
$snipt| -l -p letter|792x612|top
$sniptv| -p b5|516x729|right
$snipt| -p a3|842x1191|top
$snipt||595x842|top
EOF2
}

# Runs gs as snipt-render does, with the font map in directory $1.
gs_with_map() {
  map=$1
  shift
  gs -q -dSAFER -dBATCH -dNOPAUSE -I"$map" "$@"
}

# The bounding box of one kanji (漢) at 40 points drawn from (300, 400) in
# FONT, with the map in MAP (and its prelude, where MAP has one): "llx lly urx ury" in whole points, and the
# exact box after it.
glyph_box() {
  printf '%%!PS\n/%s findfont 40 scalefont setfont 300 400 moveto <3441> show showpage\n' "$2" \
    > "$work/glyph.ps"
  prelude=$share/prelude.ps
  [ ! -f "$1/prelude.ps" ] || prelude=$1/prelude.ps
  gs_with_map "$1" -sDEVICE=bbox "$prelude" "$work/glyph.ps" 2>&1 |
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
  # The check tells fonts without the vertical metrics (of the map and of
  # the prelude's copies) apart: their glyphs sit where the horizontal ones do.
  mkdir "$work/no_cdevproc"
  grep -v CDevProc "$share/cidfmap" > "$work/no_cdevproc/cidfmap"
  grep -v CDevProc "$share/prelude.ps" > "$work/no_cdevproc/prelude.ps"
  if vertical_placed "$work/no_cdevproc" > /dev/null; then
    fail "the vertical check passes without the CDevProc"
  fi
  expect_equal "Ryumin-Light-V box without the CDevProc" "301 397 339 434" \
    "$(glyph_box "$work/no_cdevproc" Ryumin-Light-V | cut -d' ' -f1-4)"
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

# Transparent PNG pages through the real program: the paper at alpha 0,
# every patch, plate and letter opaque at the gray page's levels, as near
# as png_alpha_check.py says, against the gray pages of the same document.
check_transparent() {
  need gs ghostscript
  need python3 python3
  for program in "$snipt" "$sniptv"; do
    name=${program##*/}
    # A seed whose first page has plates and large black letters.
    "$program" -s 1 < "$sample" > "$work/$name.ps"
    "$render" -r 100 -o "$work/$name-gray.png" "$work/$name.ps" || fail "$name: gray PNG"
    "$render" --transparent -r 100 -o "$work/$name-alpha.png" "$work/$name.ps" ||
      fail "$name: transparent PNG"
    expect_equal "$name: transparent pages" "$name-alpha-1.png $name-alpha-2.png" \
      "$(cd "$work" && echo "$name"-alpha-*.png)"
    python3 "$oracles/png_alpha_check.py" "$work/$name-gray-1.png" "$work/$name-alpha-1.png" \
      --patches "$work/$name.ps" 1 100 > "$work/check" 2>&1 || fail "$name: $(cat "$work/check")"
  done
  # Paper is paper in a PDF: a usage error, and nothing written.
  expect_run "transparent PDF" 2 "snipt-render: --transparent is for PNG pages only: give -o OUT.png
Try 'snipt-render --help' for more information." \
    "$render" --transparent -o "$work/t.pdf" "$work/snipt.ps"
  [ ! -e "$work/t.pdf" ] || fail "transparent PDF: a PDF was written"
}

run_check
