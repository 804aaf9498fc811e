#!/bin/sh
# Fonts of the user's choice in place of the IPAex fonts, by file or by
# fontconfig name, in lines and in columns.
# Through the real programs, Ghostscript and the IPAex fonts.
# Usage: fonts_test.sh CHECK SNIPT SNIPTV SNIPT_RENDER SOURCE_DIR
# CHECK is one of the checks below, each a function check_CHECK; the build
# reads the list from here.
set -eu
checks="chosen_fonts chosen_placement"
. "${0%/*}/render_checks.sh"

takao=/usr/share/fonts/truetype/takao-mincho/TakaoMincho.ttf
vl_gothic=/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf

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

run_check
