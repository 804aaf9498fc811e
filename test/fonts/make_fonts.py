#!/usr/bin/python3
"""Makes the small fonts the font tests use, with Debian's fontTools
(python3-fonttools, in /usr/bin/python3): the same two Japanese glyphs, a
square for U+3042 and a triangle for U+6F22, as

  square-triangle.ttf      TrueType outlines, Windows Unicode map
  square-triangle.otf      CFF outlines, the same map
  square-triangle-u0.ttf   TrueType outlines, a Unicode-platform map only
  latin-and-japanese.ttc   a collection: a font without Japanese, then the .ttf

Usage: make_fonts.py DIRECTORY
"""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection, TTFont, newTable
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4

EM = 1000
SHAPES = {
    ".notdef": [],
    "square": [(100, -20), (100, 780), (900, 780), (900, -20)],
    "triangle": [(100, -20), (500, 780), (900, -20)],
    "bar": [(100, 300), (100, 400), (900, 400), (900, 300)],
}


def draw(pen, points):
    if points:
        pen.moveTo(points[0])
        for point in points[1:]:
            pen.lineTo(point)
        pen.closePath()


def build(name, cff, mapping):
    order = list(SHAPES)
    builder = FontBuilder(EM, isTTF=not cff)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap(mapping)
    if cff:
        strings = {}
        for glyph, points in SHAPES.items():
            pen = T2CharStringPen(EM, None)
            draw(pen, points)
            strings[glyph] = pen.getCharString()
        builder.setupCFF(name, {"FullName": name}, strings, {})
    else:
        glyphs = {}
        for glyph, points in SHAPES.items():
            pen = TTGlyphPen(None)
            draw(pen, points)
            glyphs[glyph] = pen.glyph()
        builder.setupGlyf(glyphs)
    builder.setupHorizontalMetrics({glyph: (EM, 100) for glyph in order})
    builder.setupHorizontalHeader(ascent=880, descent=-120)
    builder.setupNameTable({"familyName": name, "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=880, sTypoDescender=-120, usWinAscent=880, usWinDescent=120)
    builder.setupPost()
    # Fixed dates, so that the files come out the same each time.
    builder.font["head"].created = builder.font["head"].modified = 0
    builder.font.recalcTimestamp = False
    return builder.font


def unicode_platform_only(font):
    subtable = cmap_format_4(4)
    subtable.platformID, subtable.platEncID, subtable.language = 0, 3, 0
    subtable.cmap = dict(font["cmap"].getBestCmap())
    table = newTable("cmap")
    table.tableVersion = 0
    table.tables = [subtable]
    font["cmap"] = table
    return font


def main(directory):
    japanese = {0x3042: "square", 0x6F22: "triangle"}
    build("SquareTriangle", False, japanese).save(f"{directory}/square-triangle.ttf")
    build("SquareTriangleCFF", True, japanese).save(f"{directory}/square-triangle.otf")
    unicode_platform_only(build("SquareTriangleU0", False, japanese)).save(
        f"{directory}/square-triangle-u0.ttf")
    collection = TTCollection()
    collection.fonts = [build("Bar", False, {0x41: "bar"}),
                        TTFont(f"{directory}/square-triangle.ttf", recalcTimestamp=False)]
    # Each font with tables of its own after its directory: Ghostscript reads
    # a collection forward only and cannot reach tables shared from before.
    collection.save(f"{directory}/latin-and-japanese.ttc", shareTables=False)


if __name__ == "__main__":
    main(sys.argv[1])
