#!/usr/bin/python3
"""Makes the web page's glyph data: the outline of every JIS X 0208 code in
the two fonts of a document, in both directions, as SVG path data.

Usage: make_glyphs.py CIDFMAP SITE

The fonts are the ones the font map CIDFMAP names (snipt-render's, the IPAex
fonts); the glyph of a code is the one tools/glyph_choice.py chooses. Writes
into SITE/glyphs/:
- index.json: the em of each font in font units, and the pieces each file
  set holds;
- FONT-H-PIECE.json: the codes of one piece of FONT ("mincho" for
  Ryumin-Light, "gothic" for GothicBBB-Medium), code (hex) -> path, in font
  units with y up, the glyph's origin at 0 0; a code without a glyph has no
  entry. A piece is "kana", rows 1, 4 and 5 (the punctuation, hiragana and
  katakana that nearly every text has), or "RR-K", the codes from cell
  0x21 + 16 K on of any other row RR (hex, 21 to 7E). A page loads only the pieces of its
  codes: a row a file would be 60 KB of mostly unused kanji, and the kana
  in pieces would take a request for every few characters;
- FONT-V-RR-K.json: the codes of the piece whose vertical glyph is another
  one, only for the pieces that have such codes;
and SITE/font-license.txt, the fonts' license, which the data is under.
The file names do not name the fonts, as their license asks of derived data.
"""

import json
import os
import shutil
import sys

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from glyph_choice import QUOTES, Font, all_codes, font_paths, read_cmap  # noqa: E402

SHORT_NAMES = {"Ryumin-Light": "mincho", "GothicBBB-Medium": "gothic"}
LICENSE = "/usr/share/doc/fonts-ipaexfont-gothic/copyright"


def piece_of(code):
    """The piece a code's glyph is in (glyphs.js has the same rule)."""
    if code >> 8 in (0x21, 0x24, 0x25):
        return "kana"
    return "%02X-%d" % (code >> 8, ((code & 0xFF) - 0x21) >> 4)


def path_of(font, glyph_set, name, turned=False):
    """The glyph's outline; turned, a quarter clockwise about the centre of
    the font's em box, as columns draw the quotes."""
    pen = SVGPathPen(glyph_set)
    if turned:
        os2 = font.tt["OS/2"]
        cx = font.tt["head"].unitsPerEm / 2
        cy = (os2.sTypoAscender + os2.sTypoDescender) / 2
        glyph_set[name].draw(TransformPen(pen, (0, -1, 1, 0, cx - cy, cx + cy)))
    else:
        glyph_set[name].draw(pen)
    return pen.getCommands()


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_glyphs.py CIDFMAP SITE")
    cidfmap, site = sys.argv[1:]
    out = os.path.join(site, "glyphs")
    os.makedirs(out, exist_ok=True)
    cmaps = {d: read_cmap(d) for d in ("H", "V")}
    index = {"em": {}, "pieces": {}}
    for font_name, path in sorted(font_paths(cidfmap).items()):
        short = SHORT_NAMES[font_name]
        font = Font(path)
        glyph_set = font.tt.getGlyphSet()
        index["em"][short] = font.tt["head"].unitsPerEm
        pieces = {"H": {}, "V": {}}
        for code in all_codes():
            h = font.glyph(code, cmaps["H"].get(code), "H")
            v = font.glyph(code, cmaps["V"].get(code), "V")
            piece = piece_of(code)
            if h is not None:
                pieces["H"].setdefault(piece, {})["%04X" % code] = path_of(font, glyph_set, h)
            if code in QUOTES and v is not None:
                pieces["V"].setdefault(piece, {})["%04X" % code] = path_of(
                    font, glyph_set, v, turned=True)
            elif v != h:
                # A code empty only vertically would be drawn from H: none is.
                assert v is not None, "%04X: a glyph in H only" % code
                pieces["V"].setdefault(piece, {})["%04X" % code] = path_of(font, glyph_set, v)
        for direction, by_piece in pieces.items():
            index["pieces"]["%s-%s" % (short, direction)] = sorted(by_piece)
            for piece, paths in by_piece.items():
                name = os.path.join(out, "%s-%s-%s.json" % (short, direction, piece))
                with open(name, "w", encoding="ascii") as f:
                    json.dump(paths, f, separators=(",", ":"))
    with open(os.path.join(out, "index.json"), "w", encoding="ascii") as f:
        json.dump(index, f, separators=(",", ":"), sort_keys=True)
    shutil.copyfile(LICENSE, os.path.join(site, "font-license.txt"))


main()
