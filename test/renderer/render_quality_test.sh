#!/bin/sh
# What snipt-render's pictures and PDFs look like, through the real program,
# Ghostscript and the IPAex fonts.
# Usage: render_quality_test.sh CHECK SNIPT SNIPTV SNIPT_RENDER SOURCE_DIR
# CHECK is one of the checks below, each a function check_CHECK; the build
# reads the list from here.
set -eu
checks="small_glyphs vertical_pdf"
. "${0%/*}/render_checks.sh"
quality=$oracles/render_quality.py

# Every small glyph of the sample (10-point Ryumin-Light) keeps its strokes
# at 100 and 150 dots per inch: its mismatch against the same page rendered
# at four times the resolution and scaled down stays small. With Ghostscript
# grid-fitting the outlines, strokes of 朝, 駅, 上 and others vanish and the
# median mismatch is 0.39 at 100 dpi and 0.32 at 150 dpi; without, 0.25
# and 0.19.
check_small_glyphs() {
  python3 "$quality" grid "$sample" > "$work/grid.ps"
  for dpi in 100 150; do
    "$render" -r "$dpi" -o "$work/low.png" "$work/grid.ps" || fail "$dpi dpi: render"
    "$render" -r $((dpi * 4)) -o "$work/high.png" "$work/grid.ps" || fail "$((dpi * 4)) dpi: render"
    python3 "$quality" mismatch "$sample" "$work/low-1.png" "$work/high-1.png" "$dpi" \
      > "$work/mismatch"
    expect_equal "$dpi dpi: glyphs measured" 204 "$(wc -l < "$work/mismatch")"
    median=$(sort -k2 -n "$work/mismatch" | awk '{ m[NR] = $2 } END { print m[int((NR + 1) / 2)] }')
    awk -v m="$median" 'BEGIN { exit !(m < 0.3) }' ||
      fail "$dpi dpi: median mismatch of the small glyphs $median, at least 0.3"
    # 朝 and 駅 lose strokes first.
    worst=$(awk '$1 == "朝" || $1 == "駅"' "$work/mismatch" | sort -k2 -n | tail -n 1)
    awk -v w="${worst#* }" 'BEGIN { exit !(w < 0.3) }' ||
      fail "$dpi dpi: mismatch of $worst, at least 0.3"
  done
}

# pdffonts_count PDF: how many fonts the PDF embeds.
pdffonts_count() {
  pdffonts "$1" | awk 'NR > 2' | wc -l | tr -d ' '
}

# A vertical PDF embeds each of the two fonts once, as the horizontal one
# does, and is at most 1.5 times its size: 200 lines of text, 34 pages, in
# which the vertical forms of 、。ー and the small kana come back on page
# after page.
check_vertical_pdf() {
  : > "$work/text.sjis"
  for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22; do
    cat "$sample" >> "$work/text.sjis"
  done
  head -n 200 "$work/text.sjis" > "$work/lines.sjis"
  "$snipt" < "$work/lines.sjis" > "$work/h.ps"
  "$sniptv" < "$work/lines.sjis" > "$work/v.ps"
  "$render" -o "$work/h.pdf" "$work/h.ps" || fail "snipt: to PDF"
  "$render" -o "$work/v.pdf" "$work/v.ps" || fail "sniptv: to PDF"
  expect_equal "snipt PDF fonts" 2 "$(pdffonts_count "$work/h.pdf")"
  expect_equal "sniptv PDF fonts" 2 "$(pdffonts_count "$work/v.pdf")"
  h=$(wc -c < "$work/h.pdf") v=$(wc -c < "$work/v.pdf")
  [ $((v * 2)) -le $((h * 3)) ] || fail "sniptv PDF $v bytes, over 1.5 times the snipt PDF's $h"
  # The vertical forms are in the PDF, not only in Ghostscript's pictures:
  # poppler draws 、 of the vertical font in the upper right of its em box,
  # where the horizontal 、 lies in the lower left.
  printf '%%!PS\n/Ryumin-Light-V findfont 400 scalefont setfont 300 500 moveto <2122> show showpage\n' \
    > "$work/comma.ps"
  "$render" -o "$work/comma.pdf" "$work/comma.ps" || fail "comma: to PDF"
  # The pen is the top centre of the em box: x 100 to 500, y 100 to 500. The
  # centre of the ink, found in a 10-dpi raster and given in points, lies
  # right of x 300 and above y 300.
  pdftoppm -r 10 -gray "$work/comma.pdf" "$work/comma"
  # A binary PGM: "P5", width and height, 255, one byte a pixel.
  header=$(head -n 3 "$work/comma-1.pgm" | tr '\n' ' ')
  width=$(echo "$header" | cut -d' ' -f2)
  centre=$(od -An -v -tu1 -j "$(head -n 3 "$work/comma-1.pgm" | wc -c)" "$work/comma-1.pgm" |
    tr -s ' \n' '\n\n' | awk -v w="$width" 'NF {
      if ($1 < 128) { x += n % w; y += int(n / w); c++ } n++ }
      END { if (c) printf "%d %d\n", x / c * 7.2, 842 - y / c * 7.2 }')
  echo "$centre" | awk '{ exit !($1 > 300 && $2 > 300) }' ||
    fail "vertical 、 in the PDF at [$centre], not in the upper right of its em box"
}

run_check
