#!/bin/sh
# Tests of snipt-render against the real Ghostscript and the IPAex fonts.
# Usage: snipt_render_test.sh CHECK SNIPT SNIPTV SNIPT_RENDER SOURCE_DIR
# CHECK is one of the checks below, each a function check_CHECK; the build
# reads the list from here.
set -eu
checks="documents paper vertical_origin vertical_glyphs errors names sandbox signals progress sealed inputs page_sets replacing incomplete limits conventions transparent chosen_fonts chosen_placement hostile deadline children"
[ $# -eq 5 ] || { echo "usage: $0 CHECK SNIPT SNIPTV SNIPT_RENDER SOURCE_DIR" >&2; exit 2; }
check=$1 snipt=$2 sniptv=$3 render=$4 source=$5
# The font map snipt-render uses: below its directory in a build tree,
# beside it in an installed or source tree.
share=${render%/*}/share/snipt
[ -f "$share/cidfmap" ] || share=${render%/*}/../share/snipt
sample=$source/examples/kirinuki.sjis

. "${0%/*}/checks.sh"
work=$tmp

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

# mount_scratch DIR [ro] [SIZE]: a tmpfs of SIZE (64k) on DIR, unmounted on
# exit; fails, saying why, where the test may not mount.
mounts=
mount_scratch() {
  if ! mount -t tmpfs -o "size=${3:-64k}${2:+,$2}" snipt-test "$1" 2> /dev/null; then
    echo "SKIP: cannot mount a tmpfs on $1 (not root, or no CAP_SYS_ADMIN)" >&2
    return 1
  fi
  mounts="$1 $mounts"
  trap 'for m in $mounts; do umount "$m"; done; rm -rf "$tmp"' EXIT
}

# pngs OUT[.png]: the pages OUT-*.png, in page order, with their sums.
pngs() {
  base=${1%.png}
  for page in $(cd "${base%/*}" && ls | grep -E "^${base##*/}-[0-9]+\.png\$" | sort -t- -k2 -n); do
    printf '%s %s\n' "$page" "$(cksum < "${base%/*}/$page")"
  done
}

# hidden DIR: files of snipt-render's own left in DIR.
hidden() {
  ls -A "$1" | grep '^\.snipt-render' || true
}

# pages_doc N: a document of N empty pages.
pages_doc() {
  printf '%%!PS\n'
  i=0
  while [ "$i" -lt "$1" ]; do printf '%d 0 moveto showpage\n' "$i"; i=$((i + 1)); done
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

# ink_box PNG: "left top right bottom" of the pixels darker than mid-gray,
# as fractions of the width and the height, y from the top; "none" on a
# blank page.
ink_box() {
  python3 - "$1" "${0%/*}" <<'PY'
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

# tree WHERE: a copy of the installed tree that snipt-render finds its font
# map in, for a map or prelude changed on purpose.
tree() {
  mkdir -p "$1/bin" "$1/share/snipt"
  cp "$render" "$1/bin/snipt-render"
  cp "$share/cidfmap" "$share/guard.ps" "$share/prelude.ps" "$share/transparent.ps" \
    "$share/landscape.ps" "$1/share/snipt/"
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
  # What the document prints comes on snipt-render's standard error, each
  # line after "gs: ".
  "$1" -o "$work/compare.pdf" "$work/compare.ps" 2>&1 | sed 's/^gs: //'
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
    "Usage: snipt-render [-o OUT.pdf|OUT.png|OUT.svg] [-r DPI] [-j N] [FILE]"*) ;;
    *) fail "--help: no usage line" ;;
  esac
  expect_run "-h" 0 "" "$render" -h

  expect_run "unknown option" 2 "snipt-render: unknown option: -x
$try" "$render" -x "$work/doc.ps"
  expect_run "-o without a name" 2 "snipt-render: option -o needs a file name
$try" "$render" -o
  expect_run "-r without a value" 2 "snipt-render: option -r needs a resolution
$try" "$render" -r
  expect_run "output neither PDF, PNG nor SVG" 2 "snipt-render: output name must end in .pdf, .png or .svg: out.ps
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
  locked=$work/locked
  if touch "$work/locked/probe" 2> /dev/null; then
    # Permissions do not stop root; a read-only file system does.
    rm "$work/locked/probe"
    mount_scratch "$work/locked" ro || locked=
  fi
  if [ -n "$locked" ]; then
    expect_run "output directory not writable" 1 "snipt-render: cannot write to directory $locked" \
      "$render" -o "$locked/x.pdf" "$work/doc.ps"
    [ ! -e "$locked/x.pdf" ] || fail "output directory not writable: a PDF appeared"
  fi
  # A name below a regular file, which no one can write.
  expect_run "output directory a regular file" 1 "snipt-render: $work/doc.ps: no such directory" \
    "$render" -o "$work/doc.ps/x.pdf" "$work/doc.ps"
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

# ends_after WHAT SIGNAL PID: sends SIGNAL to PID and waits up to 10 s for
# it to end; fails, with status 1, when it still runs.
ends_after() {
  kill -s "$2" "$3"
  for _ in $(seq 100); do
    kill -0 "$3" 2> /dev/null || return 0
    sleep 0.1
  done
  fail "$1: snipt-render still runs 10 s after the signal"
  return 1
}

# A render stopped by a signal leaves the earlier output as it was, and no
# temporary file, directory or gs process behind.
check_signals() {
  need gs ghostscript
  # A page, then a loop that never ends.
  printf '%%!PS\nshowpage\n{ } loop\n' > "$work/endless.ps"
  mkdir "$work/dest" "$work/tmpdir"
  for case in "INT 130" "TERM 143" "HUP 129" "QUIT 131" "PIPE 141"; do
    signal=${case% *} expected=${case#* }
    echo earlier > "$work/dest/endless.pdf"
    # Started in the background here, so the signal must be let through;
    # the wrapper tells a death by the signal from an exit with its number.
    rm -f "$work/how" "$work/pid"
    env --default-signal=INT,TERM,HUP,QUIT,PIPE TMPDIR="$work/tmpdir" python3 -c '
import os, sys
pid = os.fork()
if pid == 0:
    os.execv(sys.argv[3], sys.argv[3:])
open(sys.argv[2] + ".new", "w").write("%d" % pid)
os.rename(sys.argv[2] + ".new", sys.argv[2])
_, status = os.waitpid(pid, 0)
how = "signal %d" % os.WTERMSIG(status) if os.WIFSIGNALED(status) else "exit %d" % os.WEXITSTATUS(status)
open(sys.argv[1], "w").write(how)
sys.exit(128 + os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status))' \
      "$work/how" "$work/pid" "$render" -o "$work/dest/endless.pdf" "$work/endless.ps" 2> "$work/err" &
    wrapper=$!
    for _ in $(seq 600); do
      [ ! -e "$work/pid" ] || break
      sleep 0.1
    done
    pid=$(cat "$work/pid" 2> /dev/null || true)
    if [ -z "$pid" ]; then
      fail "$signal: snipt-render did not start"
      kill "$wrapper"
      continue
    fi
    # Once gs has run for a second it is past the first page.
    running=
    for _ in $(seq 600); do
      running=$(gs_children "$pid")
      [ -z "$running" ] || break
      sleep 0.1
    done
    sleep 1
    running=$(gs_children "$pid")
    [ -n "$running" ] || fail "$signal: gs did not start rendering"
    expect_equal "$signal: beside the output while gs runs" "endless.pdf" "$(ls -A "$work/dest")"
    if ! ends_after "$signal" "$signal" "$pid"; then
      # What it waits for, so that the test goes on.
      [ -z "$running" ] || kill $running
      kill -s KILL "$pid"
    fi
    set +e
    wait "$wrapper" 2> /dev/null
    status=$?
    set -e
    expect_equal "$signal: exit status" "$expected" "$status"
    expect_equal "$signal: how it ended" "signal $((expected - 128))" "$(cat "$work/how" 2>/dev/null)"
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
  # After SIGKILL of the program, which cannot clean up, gs ends too.
  env TMPDIR="$work/tmpdir" "$render" -o "$work/dest/endless.pdf" "$work/endless.ps" 2> /dev/null &
  pid=$!
  running=
  for _ in $(seq 100); do
    running=$(gs_children "$pid")
    [ -z "$running" ] || break
    sleep 0.1
  done
  [ -n "$running" ] || fail "KILL: gs did not start"
  kill -s KILL "$pid"
  wait "$pid" 2> /dev/null || true
  # It could not remove its work directory.
  rm -rf "$work/tmpdir"/snipt-render.*
  # Ended is dead or a zombie: whoever adopted gs may reap it late.
  alive() {
    [ -n "$1" ] && [ -e "/proc/$1" ] && [ "$(awk '{ print $3 }' "/proc/$1/stat" 2> /dev/null)" != Z ]
  }
  for _ in $(seq 100); do
    alive "$running" || break
    sleep 0.1
  done
  if alive "$running"; then
    fail "KILL: gs $running still runs 10 s after snipt-render was killed"
    kill $running
  fi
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
  # The terminal that counts is standard error's.
  script -qec "\"$render\" -o \"$work/err.pdf\" \"$work/doc.ps\" 2> \"$work/err.txt\"" /dev/null \
    > "$work/tty" || fail "standard output a terminal: render failed"
  expect_equal "standard output a terminal, standard error not" "" "$(cat "$work/err.txt" "$work/tty")"
  script -qec "\"$render\" \"$work/doc.ps\" > \"$work/out.pdf\"" /dev/null > "$work/tty" ||
    fail "standard error a terminal: render failed"
  expect_equal "standard error a terminal, standard output not" \
    "snipt-render: page 1 of 2 snipt-render: page 2 of 2 " "$(tr -d '\r' < "$work/tty" | tr '\n' ' ')"
}

# Nothing of the caller's environment reaches Ghostscript, nothing the
# document sends to standard output reaches the user's, and nothing the
# document writes stands in for what snipt-render reports.
check_sealed() {
  need gs ghostscript
  need pdfinfo poppler-utils
  mkdir "$work/evil"
  printf '%%!PS\n(%%pipe%%id > %s/ran.txt) (w) file closefile\nshowpage\n' "$work" > "$work/pipe.ps"
  for variable in GS_OPTIONS=-dNOSAFER GS_LIB=$work/evil GS_FONTPATH=$work/evil GS_DEVICE=txtwrite \
      GS_LIB=$work/evil:$work/evil GS_OPTIONS=-sDEVICE=txtwrite; do
    expect_stop "$variable: %pipe%" "snipt-render: gs could not render $work/pipe.ps" \
      env GS_OPTIONS=-dNOSAFER "$variable" "$render" -o "$work/pipe.pdf" "$work/pipe.ps"
    [ ! -e "$work/ran.txt" ] || fail "$variable: the document ran a command"
    rm -f "$work/ran.txt"
  done
  "$snipt" < "$sample" > "$work/doc.ps"
  # What gs is given: a gs that shows its environment, as it came from
  # execve, and its descriptors, then fails.
  mkdir "$work/showing"
  cat > "$work/showing/gs" <<EOF_GS
#!/bin/sh
tr '\\0' '\\n' < /proc/\$\$/environ | sort > "$work/environment"
ls -l /proc/\$\$/fd > "$work/descriptors"
exit 1
EOF_GS
  chmod +x "$work/showing/gs"
  mkdir "$work/tmpdir"
  env GS_OPTIONS=-dNOSAFER HOME=/root LD_PRELOAD= PATH="$work/showing:$PATH" TMPDIR="$work/tmpdir" \
    "$render" -o "$work/shown.pdf" "$work/doc.ps" 9< "$work/doc.ps" 2> /dev/null || true
  expect_equal "the environment of gs" "LC_ALL=C PATH=/usr/bin:/bin TMPDIR=$work/tmpdir/snipt-render.X/gs" \
    "$(sed 's#/snipt-render\.[^/]*/#/snipt-render.X/#' "$work/environment" | tr '\n' ' ' | sed 's/ $//')"
  # Below 10: the shell that plays gs keeps its script and saved
  # descriptors at 10 and above.
  expect_equal "the descriptors of gs" "0 1 2 3 " \
    "$(awk 'NF > 3 && $(NF - 2) < 10 { print $(NF - 2) }' "$work/descriptors" | sort -n | tr '\n' ' ')"
  expect_equal "the environment of gs: its directory, after" "" "$(ls -A "$work/tmpdir")"
  expect_run "hostile GS_ variables: a render" 0 "" \
    env GS_OPTIONS=-dFirstPage=2 GS_DEVICE=txtwrite GS_LIB=$work/evil "$render" -o "$work/doc.pdf" "$work/doc.ps"
  expect_equal "hostile GS_ variables: pages" 2 "$(pages "$work/doc.pdf")"

  # A second PDF for %stdout goes nowhere.
  printf '%%!PS\nshowpage\n<< /OutputFile (%%stdout) >> setpagedevice\nshowpage\n' > "$work/stdout.ps"
  "$render" "$work/stdout.ps" > "$work/one.pdf" || fail "%stdout document: not rendered"
  expect_equal "%stdout document: PDFs on standard output" 1 "$(grep -c -a '^%PDF-' "$work/one.pdf")"
  "$render" -o "$work/named.pdf" "$work/stdout.ps" > "$work/out" || fail "%stdout document to a file"
  expect_equal "%stdout document with -o: standard output" "" "$(cat "$work/out")"

  # Status lines written where the old status file was, on the descriptor
  # of the channel and through the guard's own procedures.
  printf '%%!PS\nshowpage\n' > "$work/plain.ps"
  "$render" -o "$work/good.pdf" "$work/plain.ps"
  cp "$work/good.pdf" "$work/good.copy"
  # The old status file lay in the document's temporary directory.
  status_file='null (w) .tempfile closefile dup length 1 sub -1 0 {
    2 copy get 47 eq { 1 add 0 exch getinterval exit } { pop } ifelse } for (status) concatstrings'
  while IFS=';' read -r what status message body; do
    printf '%%!PS\n/status /SniptStatus where { pop SniptStatus } { %s } ifelse def\n%s\n' \
      "$status_file" "$body" > "$work/forge.ps"
    expect_run "$what" "$status" "$message" "$render" -o "$work/forged.pdf" "$work/forge.ps"
  done <<EOF_CASES
status file: a missing font;0;;showpage { status (w) file dup (missing GothicBBB-Medium\n) writestring closefile } stopped pop quit
status file: an unknown font;0;;showpage { status (w) file dup (missing Foo\n) writestring closefile } stopped pop quit
status file: empty;0;;showpage { status (w) file dup (empty\n) writestring closefile } stopped pop quit
status file: not a number;0;;showpage { status (w) file dup (pages x\n) writestring closefile } stopped pop quit
status file: pages of a document without any;1;snipt-render: $work/forge.ps: the document has no pages;{ status (w) file dup (pages 3\n) writestring closefile } stopped pop quit
the channel's descriptor;0;;{ (/dev/fd/3) (w) file (missing Ryumin-Light\n) writestring } stopped pop showpage
the guard's procedure;1;snipt-render: $work/forge.ps: the document has no pages;SniptRender /run_document get { exec } stopped pop quit
EOF_CASES
  cmp -s "$work/good.pdf" "$work/good.copy" || fail "a forging document changed another output"
}

# render_png WHAT COMMAND...: COMMAND renders the sample document at 20 dpi
# into $work/WHAT.png; its pages must be those rendered from the file.
expect_same_pages() {
  what=$1
  shift
  set +e
  "$@" > "$work/out" 2> "$work/err"
  status=$?
  set -e
  expect_equal "$what: exit status" 0 "$status"
  expect_equal "$what: message" "" "$(cat "$work/err")"
  expect_equal "$what: pages" "$(pngs "$work/ref.png" | cut -d' ' -f2-)" \
    "$(pngs "$work/$what.png" | cut -d' ' -f2-)"
}

# From whatever the input is, the same pages.
check_inputs() {
  need gs ghostscript
  "$snipt" < "$sample" > "$work/doc.ps"
  "$render" -r 20 -o "$work/ref.png" "$work/doc.ps" || fail "from the file: not rendered"
  expect_equal "from the file: pages" 2 "$(pngs "$work/ref.png" | wc -l)"
  expect_same_pages pipe sh -c 'cat "$1" | "$2" -r 20 -o "$3"' sh "$work/doc.ps" "$render" "$work/pipe.png"
  # A named FIFO, as a file and as standard input; the writer is done
  # before the render reads on, and a bounded wait stops a hang.
  mkfifo "$work/fifo"
  cat "$work/doc.ps" > "$work/fifo" &
  expect_same_pages fifo_file timeout 120 "$render" -r 20 -o "$work/fifo_file.png" "$work/fifo"
  wait
  cat "$work/doc.ps" > "$work/fifo" &
  expect_same_pages fifo_stdin sh -c 'exec timeout 120 "$1" -r 20 -o "$2" < "$3"' sh "$render" \
    "$work/fifo_stdin.png" "$work/fifo"
  wait
  # A writer still going: the rest comes when the test says so, after the
  # render is seen waiting for it.
  mkfifo "$work/gate"
  { head -c 1000 "$work/doc.ps"; read -r _ < "$work/gate"; tail -c +1001 "$work/doc.ps"; } > "$work/fifo" &
  timeout 120 "$render" -r 20 -o "$work/slow.png" "$work/fifo" 2> "$work/slow.err" &
  slow=$!
  kill -0 "$slow" 2> /dev/null || fail "writer still going: the render ended before the input did"
  echo go > "$work/gate"
  if wait "$slow"; then :; else fail "writer still going: exit status $?: $(cat "$work/slow.err")"; fi
  wait
  expect_equal "writer still going: pages" "$(pngs "$work/ref.png" | cut -d' ' -f2-)" \
    "$(pngs "$work/slow.png" | cut -d' ' -f2-)"
  # A socket on standard input.
  expect_same_pages socket python3 -c '
import socket, subprocess, sys
a, b = socket.socketpair()
p = subprocess.Popen(sys.argv[2:], stdin=b)
b.close()
a.sendall(open(sys.argv[1], "rb").read())
a.shutdown(socket.SHUT_WR)
sys.exit(p.wait())' "$work/doc.ps" "$render" -r 20 -o "$work/socket.png"
  # A descriptor the program could not open by name: a file only root may
  # read, given to a render as nobody.
  if [ "$(id -u)" -eq 0 ] && command -v setpriv > /dev/null; then
    # The program and its share files where nobody may run them, wherever
    # the build tree lies: under a directory only root may enter, too.
    public=$(mktemp -d /tmp/snipt-render-test.XXXXXX)
    mkdir -p "$public/share/snipt" "$public/out"
    cp "$render" "$public/snipt-render"
    cp "$share"/* "$public/share/snipt/"
    chmod -R a+rX "$public"
    chmod 777 "$public/out"
    cp "$work/doc.ps" "$public/root-only.ps"
    chmod 600 "$public/root-only.ps"
    set +e
    setpriv --reuid=65534 --regid=65534 --clear-groups env TMPDIR=/tmp \
      "$public/snipt-render" -r 20 -o "$public/out/inherited.png" < "$public/root-only.ps" \
      2> "$work/err"
    status=$?
    set -e
    expect_equal "inherited descriptor: exit status" 0 "$status"
    expect_equal "inherited descriptor: message" "" "$(cat "$work/err")"
    expect_equal "inherited descriptor: pages" "$(pngs "$work/ref.png" | cut -d' ' -f2-)" \
      "$(pngs "$public/out/inherited.png" | cut -d' ' -f2-)"
    rm -rf "$public"
  else
    echo "SKIP: inherited descriptor (needs root and setpriv)" >&2
  fi
  # Line ends of carriage returns alone, the first line's too.
  printf '%%!PS\r/Times-Roman findfont 40 scalefont setfont\r72 72 moveto (CR) show showpage\r' \
    > "$work/cr.ps"
  expect_run "carriage returns only" 0 "" "$render" -r 20 -o "$work/cr.png" "$work/cr.ps"
  expect_equal "carriage returns only: pages" 1 "$(pngs "$work/cr.png" | wc -l)"
}

# A set of PNG pages replaces the earlier set whole or not at all.
check_page_sets() {
  need gs ghostscript
  "$snipt" < "$sample" > "$work/doc.ps"
  pages_doc 10 > "$work/ten.ps"
  pages_doc 1 > "$work/one.ps"
  shim=${snipt%/*}/libfault_shim.so
  mkdir "$work/set"
  # earlier N: pages 1 to N of the sample's kind in $work/set/out-*.png.
  earlier() {
    rm -rf "$work/set" && mkdir "$work/set"
    i=1
    while [ "$i" -le "$1" ]; do echo "earlier $i" > "$work/set/out-$i.png"; i=$((i + 1)); done
    pngs "$work/set/out" > "$work/before"
  }
  expect_kept() {
    expect_equal "$1: the earlier set" "$(cat "$work/before")" "$(pngs "$work/set/out")"
    expect_equal "$1: left beside it" "" "$(hidden "$work/set")"
  }

  # A name too long for page 10, found before page 1 is replaced.
  long=$(printf '%0249d' 0 | tr 0 n)
  mkdir "$work/long"
  for i in 1 2 3 4 5 6 7 8 9; do echo "earlier $i" > "$work/long/$long-$i.png"; done
  before=$(cat "$work/long"/*.png | cksum)
  expect_run "a name too long at page 10" 1 \
    "snipt-render: cannot write $work/long/$long-10.png: File name too long" \
    "$render" -r 10 -o "$work/long/$long.png" "$work/ten.ps"
  expect_equal "a name too long at page 10: the earlier set" "$before" "$(cat "$work/long"/*.png | cksum)"
  expect_equal "a name too long at page 10: left beside it" "" "$(hidden "$work/long")"

  # A page that is a directory.
  earlier 3
  rm "$work/set/out-2.png" && mkdir "$work/set/out-2.png"
  pngs "$work/set/out" > "$work/before"
  expect_run "out-2.png a directory" 1 "snipt-render: $work/set/out-2.png: is a directory" \
    "$render" -r 10 -o "$work/set/out.png" "$work/doc.ps"
  expect_kept "out-2.png a directory"
  [ -d "$work/set/out-2.png" ] || fail "out-2.png a directory: the directory went"

  # Ctrl-C once the first page is in place: the first page goes back.
  earlier 2
  set +e
  env LD_PRELOAD="$shim" SNIPT_FAULT=rename-sigint \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    "$render" -r 10 -o "$work/set/out.png" "$work/doc.ps" 2> "$work/err"
  status=$?
  set -e
  expect_equal "SIGINT while placing: exit status" 130 "$status"
  expect_equal "SIGINT while placing: message" "" "$(cat "$work/err")"
  expect_kept "SIGINT while placing"

  # A shorter render takes the higher pages of the longer one away.
  earlier 4
  expect_run "a shorter render" 0 "" "$render" -r 10 -o "$work/set/out.png" "$work/doc.ps"
  expect_equal "a shorter render: pages" "out-1.png out-2.png" "$(cd "$work/set" && echo out-*.png)"
  expect_run "one page" 0 "" "$render" -r 10 -o "$work/set/out.png" "$work/one.ps"
  expect_equal "one page: pages" "out-1.png" "$(cd "$work/set" && echo out-*.png)"

  # A file system that fills up part-way through the new set: room for the
  # earlier pages and one new one, not two.
  mkdir "$work/full"
  "$render" -r 150 -o "$work/size.png" "$work/doc.ps"
  first=$(($(wc -c < "$work/size-1.png") / 1024)) second=$(($(wc -c < "$work/size-2.png") / 1024))
  if mount_scratch "$work/full" "" "$((first + 8 + second / 2))k"; then
    echo earlier 1 > "$work/full/out-1.png"
    echo earlier 2 > "$work/full/out-2.png"
    before=$(pngs "$work/full/out")
    expect_run "output file system full part-way" 1 \
      "snipt-render: no space left in the output directory $work/full" \
      env TMPDIR="$work" "$render" -r 150 -o "$work/full/out.png" "$work/doc.ps"
    expect_equal "output file system full part-way: the earlier set" "$before" "$(pngs "$work/full/out")"
    expect_equal "output file system full part-way: left beside it" "" "$(hidden "$work/full")"
  fi
}

# Replacing a file keeps what it is.
check_replacing() {
  need gs ghostscript
  need pdfinfo poppler-utils
  need script bsdutils
  "$snipt" < "$sample" > "$work/doc.ps"
  # Its permission bits.
  echo earlier > "$work/private.pdf"
  chmod 600 "$work/private.pdf"
  expect_run "mode 0600" 0 "" "$render" -o "$work/private.pdf" "$work/doc.ps"
  expect_equal "mode 0600: mode" "-rw-------" "$(ls -l "$work/private.pdf" | cut -c1-10)"
  # A symbolic link: the file it points to is replaced, the link stays.
  mkdir "$work/real"
  echo earlier > "$work/real/target.pdf"
  ln -s real/target.pdf "$work/link.pdf"
  expect_run "symbolic link" 0 "" "$render" -o "$work/link.pdf" "$work/doc.ps"
  [ -L "$work/link.pdf" ] || fail "symbolic link: the link was replaced"
  expect_equal "symbolic link: its target's pages" 2 "$(pages "$work/real/target.pdf")"
  expect_equal "symbolic link: left beside the target" "" "$(hidden "$work/real")"
  # Outputs that are no regular file are written as streams.
  mkfifo "$work/fifo.pdf"
  { cat "$work/fifo.pdf" > "$work/from-fifo.pdf"; : > "$work/fifo.read"; } &
  reader=$!
  expect_run "a FIFO" 0 "" "$render" -o "$work/fifo.pdf" "$work/doc.ps"
  [ -p "$work/fifo.pdf" ] || { fail "a FIFO: it was replaced"; kill "$reader"; }
  # A run that failed before it opened the FIFO leaves the reader waiting
  # for a writer: writers that open and close it at once end the wait,
  # whenever the reader comes to open it.
  while [ -p "$work/fifo.pdf" ] && [ ! -e "$work/fifo.read" ]; do
    exec 3<> "$work/fifo.pdf"
    exec 3>&-
  done
  wait "$reader" || true
  expect_equal "a FIFO: pages read from it" 2 "$(pages "$work/from-fifo.pdf")"
  expect_run "/dev/stdout" 0 "" sh -c 'exec "$0" -o /dev/stdout "$1" > "$2"' "$render" \
    "$work/doc.ps" "$work/dev-stdout.pdf"
  expect_equal "/dev/stdout: pages" 2 "$(pages "$work/dev-stdout.pdf")"
  [ -L /dev/stdout ] || [ -c /dev/stdout ] || fail "/dev/stdout was replaced"
  # No PDF onto a terminal, on standard output or named.
  for command in "\"$render\" \"$work/doc.ps\"" "\"$render\" -o /dev/tty \"$work/doc.ps\""; do
    script -qec "$command; echo status \$?" /dev/null > "$work/tty" || true
    expect_equal "a terminal: $command" \
      "snipt-render: a PDF is not written to a terminal: give -o OUT.pdf or redirect it
Try 'snipt-render --help' for more information.
status 2" "$(tr -d '\r' < "$work/tty")"
  done
  # The command line: an empty name, and the file before the options.
  expect_run "-o ''" 2 "snipt-render: option -o needs a file name
Try 'snipt-render --help' for more information." "$render" -o '' "$work/doc.ps"
  expect_run "the file before -o" 0 "" "$render" "$work/doc.ps" -o "$work/after.pdf"
  expect_equal "the file before -o: pages" 2 "$(pages "$work/after.pdf")"
  pages_doc 1 > "$work/one.ps"
  expect_run "-oFILE -rDPI" 0 "" "$render" -r10 "-o$work/joined.PNG" "$work/one.ps"
  expect_equal "-oFILE -rDPI: pages" "joined-1.PNG" "$(cd "$work" && echo joined-*.PNG)"
}

# A document whose writer failed or was stopped replaces nothing.
check_incomplete() {
  need gs ghostscript
  "$snipt" < "$sample" > "$work/doc.ps"
  "$render" -o "$work/good.pdf" "$work/doc.ps"
  cp "$work/good.pdf" "$work/good.copy"
  size=$(wc -c < "$work/doc.ps")
  message="snipt-render: the document is incomplete: its writer failed or was stopped"
  for cut in 7 30 $((size / 2)) $((size - 100)); do
    head -c $((size - cut)) "$work/doc.ps" > "$work/cut.ps"
    expect_stop "$cut bytes cut off" "$message" "$render" -o "$work/good.pdf" "$work/cut.ps"
    cmp -s "$work/good.pdf" "$work/good.copy" || fail "$cut bytes cut off: the earlier PDF changed"
  done
  # Through a pipe, as from a filter that failed.
  expect_stop "a failed writer in a pipe" "$message" sh -c \
    'head -c 5000 "$1" | "$2" -o "$3"' sh "$work/doc.ps" "$render" "$work/good.pdf"
  cmp -s "$work/good.pdf" "$work/good.copy" || fail "a failed writer in a pipe: the earlier PDF changed"
  expect_run "the whole document" 0 "" "$render" -o "$work/good.pdf" "$work/doc.ps"
}

# Limits for unattended use, and the right culprit when space runs out.
check_limits() {
  need gs ghostscript
  "$snipt" < "$sample" > "$work/doc.ps"
  printf '%%!PS\nshowpage\n{ } loop\n' > "$work/endless.ps"
  printf '%%!PS\n{ showpage } loop\n' > "$work/pages.ps"
  pages_doc 5 > "$work/five.ps"
  printf '%%!PS\n[ 1 1 100000 { pop 65535 string } for ]\nshowpage\n' > "$work/greedy.ps"
  mkdir "$work/tmpdir"
  echo earlier > "$work/out.pdf"
  while IFS=';' read -r what option file message; do
    # shellcheck disable=SC2086
    expect_stop "$what" "snipt-render: $work/$file: $message" \
      env TMPDIR="$work/tmpdir" timeout 120 "$render" $option -o "$work/out.pdf" "$work/$file"
    expect_equal "$what: the earlier output" earlier "$(cat "$work/out.pdf")"
    expect_equal "$what: left in TMPDIR" "" "$(ls -A "$work/tmpdir")"
    expect_equal "$what: left beside the output" "" "$(hidden "$work")"
  done <<EOF_CASES
timeout;--timeout 2;endless.ps;not rendered within 2 seconds (--timeout)
too many pages;--max-pages 3;five.ps;more than 3 pages (--max-pages)
endless pages;--max-pages=3;pages.ps;more than 3 pages (--max-pages)
too much memory;--max-memory 300;greedy.ps;not rendered within 300 MiB (--max-memory)
EOF_CASES
  # A writer that stops in its header comments, which are read before gs
  # starts: the wait for them is within --timeout too.
  mkfifo "$work/stalled.ps"
  sh -c 'printf "%%!PS-Adobe-3.0\n%%%%Title: (stdin)\n"; exec sleep 100' > "$work/stalled.ps" &
  writer=$!
  expect_stop "a writer stalled in its header" \
    "snipt-render: $work/stalled.ps: not rendered within 2 seconds (--timeout)" \
    timeout 120 "$render" --timeout 2 -o "$work/out.pdf" "$work/stalled.ps"
  kill "$writer" 2> /dev/null || true
  # Pages by the thousand with few descriptors to spare.
  pages_doc 1500 > "$work/many.ps"
  expect_run "1,500 pages under ulimit -n 64" 0 "" \
    sh -c 'ulimit -n 64 && exec "$0" -o "$1" "$2"' "$render" "$work/many.pdf" "$work/many.ps"
  expect_run "within the limits" 0 "" \
    "$render" --timeout 600 --max-pages 2 --max-memory 1024 -o "$work/in.pdf" "$work/doc.ps"
  # Space runs out in TMPDIR, or where the output goes.
  mkdir "$work/small-tmp" "$work/small-out"
  if mount_scratch "$work/small-tmp" "" 64k; then
    expect_stop "TMPDIR full" "snipt-render: no space left in the temporary directory $work/small-tmp" \
      env TMPDIR="$work/small-tmp" "$render" -o "$work/out.pdf" "$work/doc.ps"
    expect_equal "TMPDIR full: left in it" "" "$(ls -A "$work/small-tmp")"
  fi
  if mount_scratch "$work/small-out" "" 16k; then
    expect_run "output file system full" 1 \
      "snipt-render: no space left in the output directory $work/small-out" \
      "$render" -o "$work/small-out/out.pdf" "$work/doc.ps"
    expect_equal "output file system full: left in it" "" "$(ls -A "$work/small-out")"
  fi
}

# --version, --help, a link to the program and a font map of the user's.
check_conventions() {
  need gs ghostscript
  "$snipt" < "$sample" > "$work/doc.ps"
  version=$(sed -n 's/^project(snipt VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
  expect_run "--version" 0 "" "$render" --version
  expect_equal "--version: output" "snipt-render (snipt) $version" "$(cat "$work/out")"
  expect_run "--help" 0 "" "$render" --help
  for option in --timeout --max-pages --max-memory --version; do
    grep -q -- "^  $option" "$work/out" || fail "--help does not list $option"
  done
  mkdir "$work/links"
  ln -s "$render" "$work/links/snipt-render"
  expect_run "a symbolic link to the program" 0 "" "$work/links/snipt-render" -o "$work/l.pdf" "$work/doc.ps"
  sed 's#(/usr/share/fonts/[^)]*ipaexg.ttf)#(/nonexistent/ipaexg.ttf)#' "$share/cidfmap" > "$work/mine"
  expect_run "SNIPT_CIDFMAP" 1 \
    "snipt-render: font GothicBBB-Medium not found: install fonts-ipaexfont-gothic" \
    env SNIPT_CIDFMAP="$work/mine" "$render" -o "$work/m.pdf" "$work/doc.ps"
  expect_run "SNIPT_CIDFMAP naming no file" 1 "snipt-render: font map not found: $work/none" \
    env SNIPT_CIDFMAP="$work/none" "$render" -o "$work/m.pdf" "$work/doc.ps"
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
    python3 "${0%/*}/png_alpha_check.py" "$work/$name-gray-1.png" "$work/$name-alpha-1.png" \
      --patches "$work/$name.ps" 1 100 > "$work/check" 2>&1 || fail "$name: $(cat "$work/check")"
  done
  # Paper is paper in a PDF: a usage error, and nothing written.
  expect_run "transparent PDF" 2 "snipt-render: --transparent is for PNG pages only: give -o OUT.png
Try 'snipt-render --help' for more information." \
    "$render" --transparent -o "$work/t.pdf" "$work/snipt.ps"
  [ ! -e "$work/t.pdf" ] || fail "transparent PDF: a PDF was written"
}

takao=/usr/share/fonts/truetype/takao-mincho/TakaoMincho.ttf
vl_gothic=/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf

# fonts_of PDF: "NAME TYPE ENCODING EMBEDDED" of each font it has, the
# subset prefix left off, joined by |.
fonts_of() {
  pdffonts "$1" | awk 'NR > 2 { sub(/^[A-Z]+\+/, "", $1); print $1, $2, $3, $4, $5 }' |
    sort -u | paste -sd'|'
}

# ink_of PDF: "ink" or "none" for each page, from Ghostscript's inkcov.
ink_of() {
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=inkcov -sOutputFile=- "$1" 2>&1 |
    awk '/CMYK/ { printf "%s%s", sep, ($4 > 0 ? "ink" : "none"); sep = " " }'
}

# Fonts of the user's choice, by file or by fontconfig name, embedded in
# place of the IPAex fonts; a font that cannot stand in is named, with the
# kind that can.
check_chosen_fonts() {
  need gs ghostscript
  need pdffonts poppler-utils
  need fc-match fontconfig
  need_file "$takao" fonts-takao-mincho
  need_file "$vl_gothic" fonts-vlgothic
  "$snipt" < "$sample" > "$work/h.ps"
  "$sniptv" < "$sample" > "$work/v.ps"
  mkdir "$work/my fonts (1)"
  cp "$takao" "$work/my fonts (1)/m.ttf"
  while IFS=';' read -r what mincho gothic doc expected; do
    set --
    [ -z "$mincho" ] || set -- "$@" --mincho "$mincho"
    [ -z "$gothic" ] || set -- "$@" --gothic "$gothic"
    # From the work directory, where a relative name is found.
    (cd "$work" && "$render" "$@" -o out.pdf "$doc.ps") || fail "$what: no PDF"
    expect_equal "$what: fonts" "$expected" "$(fonts_of "$work/out.pdf")"
    rm -f "$work/out.pdf"
  done <<EOF
both, a name and a file, horizontal;Takao Mincho;$vl_gothic;h;TakaoMincho CID TrueType H yes|VL-Gothic-Regular CID TrueType H yes
both, vertical;TakaoMincho;VL Gothic;v;TakaoMincho CID TrueType V yes|VL-Gothic-Regular CID TrueType V yes
Gothic only;;VL Gothic;v;IPAexMincho CID TrueType V yes|VL-Gothic-Regular CID TrueType V yes
a relative name in a directory of odd name;my fonts (1)/m.ttf;;h;IPAexGothic CID TrueType H yes|TakaoMincho CID TrueType H yes
EOF
  "$render" --mincho "Takao Mincho" --gothic "VL Gothic" -r 50 -o "$work/v.png" "$work/v.ps" ||
    fail "vertical PNG with chosen fonts"
  expect_equal "vertical PNG pages" "v-1.png v-2.png" "$(cd "$work" && echo v-*.png)"

  # A glyph the chosen font lacks is an empty patch: the test font has
  # あ and 漢 only, not 駅.
  for font in Ryumin-Light-H Ryumin-Light-V; do
    printf '%%!PS\n/%s findfont 100 scalefont setfont\n' "$font"
    for code in 2422 3441 3158; do printf '100 300 moveto <%s> show showpage\n' "$code"; done
  done > "$work/lacking.ps"
  "$render" -o "$work/default.pdf" "$work/lacking.ps" || fail "lacking glyphs: default fonts"
  expect_equal "あ 漢 駅 in IPAex Mincho" "ink ink ink ink ink ink" "$(ink_of "$work/default.pdf")"
  "$render" --mincho "$source/test/fonts/square-triangle.ttf" -o "$work/lacking.pdf" \
    "$work/lacking.ps" || fail "lacking glyphs: chosen font"
  expect_equal "あ 漢 駅 in a font without 駅" "ink ink none ink ink none" \
    "$(ink_of "$work/lacking.pdf")"

  works="a TrueType font (glyf outlines, a .ttf or .ttc file) with a Unicode character map that has Japanese is needed"
  fallback=$(fc-match --format='%{file}' -- "Takao Minch")
  mkdir "$work/gs_only"
  ln -s "$(command -v gs)" "$work/gs_only/gs"
  cp "$work/h.ps" "$work/before.pdf"
  while IFS=';' read -r what option font path message; do
    expect_run "$what" 1 "snipt-render: $message" \
      env PATH="$path" "$render" "$option" "$font" -o "$work/before.pdf" "$work/h.ps"
    cmp -s "$work/before.pdf" "$work/h.ps" || fail "$what: the earlier output was changed"
  done <<EOF
CFF outlines;--mincho;$source/test/fonts/square-triangle.otf;$PATH;$source/test/fonts/square-triangle.otf: an OpenType font with CFF outlines, which Ghostscript cannot use as a CIDFont; $works
no font;--gothic;$sample;$PATH;$sample: not a TrueType font; $works
a misspelt name;--mincho;Takao Minch;$PATH;Takao Minch (fontconfig: $fallback): no Japanese characters (no glyph for U+3042 or U+6F22); $works
no such file;--gothic;$work/none.ttf;$PATH;$work/none.ttf: cannot read: No such file or directory
no fc-match;--gothic;VL Gothic;$work/gs_only;fc-match not found: install fontconfig
EOF
  expect_run "empty font" 2 "snipt-render: option --mincho needs a font file or fontconfig name
Try 'snipt-render --help' for more information." "$render" --mincho "" "$work/h.ps"
}

# Vertical text in the chosen fonts: every kanji upright, drawn with the glyph
# they have in horizontal text, placed at the vertical origin; ー and 「
# in their vertical forms.
check_chosen_placement() {
  need gs ghostscript
  need pdffonts poppler-utils
  need_file "$takao" fonts-takao-mincho
  need_file "$vl_gothic" fonts-vlgothic
  printf '#!/bin/sh\nexec "%s" --mincho "%s" --gothic "%s" "$@"\n' "$render" "$takao" "$vl_gothic" \
    > "$work/chosen"
  chmod +x "$work/chosen"
  # The comparisons below draw no glyph into their PDF: one that does tells
  # that they are made in the chosen fonts.
  printf '%%!PS\n/%s findfont 40 scalefont setfont 300 400 moveto <3441> show\n' \
    Ryumin-Light-V GothicBBB-Medium-V > "$work/shown.ps"
  echo showpage >> "$work/shown.ps"
  "$work/chosen" -o "$work/shown.pdf" "$work/shown.ps" || fail "漢 in the chosen fonts: no PDF"
  expect_equal "the fonts compared" "TakaoMincho CID TrueType V yes|VL-Gothic-Regular CID TrueType V yes" \
    "$(fonts_of "$work/shown.pdf")"
  for font in Ryumin-Light GothicBBB-Medium; do
    for range in 3021-4F53 5021-7426; do
      first=${range%-*} last=${range#*-}
      expect_equal "$font-V kanji $first to $last that differ from -H" "" \
        "$(differing_codes "$work/chosen" "$font" "$first" "$last")"
    done
    for code in 213C 2156; do
      expect_equal "$font-V $code differs from -H" "$code " \
        "$(differing_codes "$work/chosen" "$font" "$code" "$code")"
    done
  done
}

# Documents that try to get past the limits: pages are counted in what gs
# made, and what the document prints reaches standard error a line at a
# time after "gs: ", control bytes escaped, a few KiB at most.
check_hostile() {
  need gs ghostscript
  mkdir "$work/tmpdir" "$work/png"
  # The guard's page report replaced, and its procedure run by the document,
  # which reports one page done and goes on.
  quiet='<< /EndPage { exch pop 2 ne } >> setpagedevice'
  printf '%%!PS\n%s\nshowpage\n{ SniptRender /run_document get exec 50 { showpage } repeat } exec\n' \
    "$quiet" > "$work/beyond.ps"
  printf '%%!PS\n%s\n{ showpage } loop\n' "$quiet" > "$work/endless.ps"
  echo earlier > "$work/out.pdf"
  while IFS=';' read -r what output file; do
    expect_stop "$what" "snipt-render: $work/$file: more than 5 pages (--max-pages)" \
      env TMPDIR="$work/tmpdir" timeout 120 "$render" --max-pages 5 -o "$work/$output" "$work/$file"
    expect_equal "$what: left in TMPDIR" "" "$(ls -A "$work/tmpdir")"
  done <<EOF_CASES
pages beyond those reported, PDF;out.pdf;beyond.ps
pages beyond those reported, PNG;png/out.png;beyond.ps
unreported pages without end;png/out.png;endless.ps
EOF_CASES
  expect_equal "pages beyond: the earlier output" earlier "$(cat "$work/out.pdf")"
  expect_equal "pages beyond: no PNG pages" "" "$(ls -A "$work/png")"

  # Millions of page comments in a document that claims snipt, spooled for
  # -j, are mapped in bounded memory (gs here fails at once).
  mkdir "$work/failing"
  printf '#!/bin/sh\nexit 1\n' > "$work/failing/gs"
  chmod +x "$work/failing/gs"
  { printf '%%!PS-Adobe-3.0\n%%%%Creator: snipt\n%%%%EndComments\n'; yes '%%Page:' | head -n 8000000; } \
    > "$work/comments.ps"
  peak=$(PATH="$work/failing:$PATH" python3 -c '
import resource, subprocess, sys
subprocess.run(sys.argv[1:], stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' \
    "$render" -j 2 -o "$work/png/comments.png" "$work/comments.ps")
  [ "$peak" -lt 32768 ] || fail "8,000,000 page comments: $peak KiB resident"
  rm -f "$work/comments.ps"

  # An error on page 1 of a whole document from a pipe is gs's, not the
  # document's end: the rest is read after gs has stopped. A document cut
  # short is refused on the -j path too.
  "$snipt" < "$sample" > "$work/doc.ps"
  awk '{ print } /^save/ && !done { print "nosuchoperator\r"; done = 1 }' "$work/doc.ps" \
    > "$work/error.ps"
  expect_stop "an error on page 1, from a pipe" "snipt-render: gs could not render standard input" \
    sh -c 'cat "$1" | "$0" -o "$2"' "$render" "$work/error.ps" "$work/error.pdf"
  head -c 20000 "$work/doc.ps" > "$work/cut.ps"
  expect_stop "a document cut short, -j 2" \
    "snipt-render: the document is incomplete: its writer failed or was stopped" \
    "$render" -j 2 -o "$work/png/cut.png" "$work/cut.ps"
  # A gs that exits 0 and says nothing rendered nothing.
  mkdir "$work/silent"
  printf '#!/bin/sh\nexit 0\n' > "$work/silent/gs"
  chmod +x "$work/silent/gs"
  expect_stop "a silent gs" "snipt-render: gs could not render $work/doc.ps" \
    env PATH="$work/silent:$PATH" "$render" -o "$work/silent.pdf" "$work/doc.ps"

  printf '%%!PS\n(snipt-render: forged\\n\\033[2J) print flush showpage\n' > "$work/forger.ps"
  expect_run "a forged line" 0 'gs: snipt-render: forged
gs: \033[2J' "$render" -o "$work/forged.pdf" "$work/forger.ps"
  printf '%%!PS\n{ (flood ) print } loop\n' > "$work/flood.ps"
  timeout 120 "$render" --timeout 2 -o "$work/flood.pdf" "$work/flood.ps" 2> "$work/err" || true
  size=$(wc -c < "$work/err")
  if [ "$size" -le 8192 ]; then
    expect_equal "a flood of messages: last line" \
      "snipt-render: $work/flood.ps: not rendered within 2 seconds (--timeout)" "$(tail -n 1 "$work/err")"
  else
    fail "a flood of messages: $size bytes on standard error"
  fi
}

# --timeout holds over the whole run: the wait for the first bytes, for a
# writer of a FIFO, the spooling of a document for -j and the wait for a
# FIFO output's reader.
check_deadline() {
  need gs ghostscript
  mkfifo "$work/no-writer" "$work/silent" "$work/header" "$work/no-reader"
  mkdir "$work/png"
  "$snipt" < "$sample" > "$work/doc.ps"
  # Writers held open here, that write no more than a document's start.
  exec 8<> "$work/silent" 9<> "$work/header"
  "$snipt" < "$sample" | head -c 2000 >&9
  while IFS=';' read -r what name options input; do
    # shellcheck disable=SC2086
    expect_stop "$what" "snipt-render: $name: not rendered within 1 seconds (--timeout)" \
      timeout 60 "$render" --timeout 1 $options < "$input"
  done <<EOF_CASES
no first bytes;standard input;-o $work/out.pdf;$work/silent
a FIFO with no writer;$work/no-writer;-o $work/out.pdf $work/no-writer;/dev/null
spooling for -j;standard input;-j 2 -o $work/png/out.png;$work/header
a FIFO output with no reader;standard input;-o $work/no-reader;$work/doc.ps
EOF_CASES
  exec 8<&- 9<&-
}

# fc-match, for a font's fontconfig name, is sealed as gs is and ends with
# snipt-render; a signal ends the wait for a FIFO's writer as any other.
check_children() {
  need gs ghostscript
  need pdfinfo poppler-utils
  "$snipt" < "$sample" > "$work/doc.ps"
  mkdir "$work/slow" "$work/tmpdir"
  cat > "$work/slow/fc-match" <<EOF_FC
#!/bin/sh
ls -l /proc/\$\$/fd > "$work/descriptors"
trap '' TERM INT HUP
echo \$\$ > "$work/fc-match.pid"
sleep 60
EOF_FC
  chmod +x "$work/slow/fc-match"
  mkfifo "$work/no-writer" "$work/no-reader"
  while IFS=';' read -r what ready options; do
    rm -f "$work/fc-match.pid"
    # shellcheck disable=SC2086
    env PATH="$work/slow:$PATH" TMPDIR="$work/tmpdir" "$render" $options \
      < /dev/null > /dev/null 2> "$work/err" 9< "$work/doc.ps" &
    pid=$!
    # Until it waits: for fc-match, or asleep on the FIFO.
    for _ in $(seq 600); do
      case $ready in
        fc-match) [ ! -s "$work/fc-match.pid" ] || break ;;
        reader) [ "$(cat "/proc/$pid/wchan" 2> /dev/null)" != wait_for_partner ] || break ;;
        *) [ "$(awk '{ print $3 }' "/proc/$pid/stat" 2> /dev/null)" != S ] || break ;;
      esac
      sleep 0.1
    done
    ends_after "$what" TERM "$pid" || kill -s KILL "$pid"
    set +e
    wait "$pid"
    status=$?
    set -e
    expect_equal "$what: exit status" 143 "$status"
    expect_equal "$what: message" "" "$(cat "$work/err")"
    expect_equal "$what: left in TMPDIR" "" "$(ls -A "$work/tmpdir")"
    child=$(cat "$work/fc-match.pid" 2> /dev/null || true)
    if [ -n "$child" ] && [ -e "/proc/$child" ]; then
      fail "$what: fc-match $child still runs"
      kill -s KILL "$child"
    fi
  done <<EOF_CASES
SIGTERM while fc-match runs;fc-match;--mincho Some-Family -o $work/out.pdf $work/doc.ps
SIGTERM while a FIFO has no writer;asleep;-o $work/out.pdf $work/no-writer
SIGTERM while a FIFO output has no reader;reader;-o $work/no-reader $work/doc.ps
EOF_CASES
  # Below 10: the shell that plays fc-match keeps its script at 10 and above.
  expect_equal "the descriptors of fc-match" "0 1 2 " \
    "$(awk 'NF > 3 && $(NF - 2) < 10 { print $(NF - 2) }' "$work/descriptors" | sort -n | tr '\n' ' ')"

  # Standard input and output set not to block: a late input is waited
  # for, a slow reader written to as it reads.
  "$render" -o "$work/ref.pdf" "$work/doc.ps"
  python3 - "$render" "$work/doc.ps" "$work/late.pdf" "$work/slow.pdf" <<'EOF_PY' || fail "non-blocking descriptors"
import fcntl, os, subprocess, sys, time
render, doc, late, slow = sys.argv[1:]
def nonblocking(fd):
    fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)
# Input 0.3 s late on a non-blocking pipe.
r, w = os.pipe()
nonblocking(r)
child = subprocess.Popen([render, "-o", late], stdin=r)
os.close(r)
time.sleep(0.3)
with os.fdopen(w, "wb") as f:
    f.write(open(doc, "rb").read())
if child.wait() != 0:
    sys.exit("late input: exit %d" % child.returncode)
# Output to a non-blocking pipe whose reader starts late.
r, w = os.pipe()
nonblocking(w)
child = subprocess.Popen([render, doc], stdout=w)
os.close(w)
time.sleep(0.5)
with os.fdopen(r, "rb") as f, open(slow, "wb") as out:
    out.write(f.read())
if child.wait() != 0:
    sys.exit("slow reader: exit %d" % child.returncode)
EOF_PY
  expect_equal "late non-blocking input: pages" "$(pages "$work/ref.pdf")" "$(pages "$work/late.pdf")"
  expect_equal "non-blocking output to a slow reader: pages" "$(pages "$work/ref.pdf")" \
    "$(pages "$work/slow.pdf")"
}

case " $checks " in
  *" $check "*) "check_$check" ;;
  *) echo "unknown check: $check" >&2; exit 2 ;;
esac
[ "$failures" -eq 0 ] || { echo "$check: $failures failed" >&2; exit 1; }
echo "$check: passed"
