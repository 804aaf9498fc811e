#!/usr/bin/env python3
"""Checks the Python reference model against hand-worked values."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import reference_model as rm  # noqa: E402


def body(doc):
    """Lines of a document between the prolog and the trailer."""
    assert b"\n" not in doc.replace(b"\r\n", b""), "bare LF in output"
    assert doc.endswith(b"\r\n")
    lines = doc.decode("ascii").split("\r\n")[:-1]
    if lines[4] == "%%Orientation: Landscape":
        del lines[4]
    assert tuple(lines[:38]) == rm.PROLOG
    return lines[38:]


# Generator: seed 1 gives the known first draws; the seed is 16-bit.
g = rm.Rand15(1)
assert [g.draw() for _ in range(6)] == [41, 18467, 6334, 26500, 19169, 15724]
g = rm.Rand15(0x10001)
assert g.draw() == 41
g = rm.Rand15(1)
assert [g.draw() for _ in range(13)][4:] == [
    19169, 15724, 11478, 29358, 26962, 24464, 5705, 28145, 23281]

# Shift-JIS to JIS.
for lead, trail, code in [
    (0x82, 0xA0, 0x2422), (0x8A, 0xBF, 0x3441), (0x81, 0x40, 0x2121),
    (0x88, 0x9F, 0x3021), (0xEA, 0xA4, 0x7426), (0xE0, 0x40, 0x5F21),
    (0xEF, 0xFC, 0x7E7E), (0x81, 0x7E, 0x215F), (0x81, 0x80, 0x2160),
    (0x81, 0x9E, 0x217E), (0x81, 0xFC, 0x227E), (0x81, 0x7F, 0x2160),
    (0x82, 0x00, 0x22E1),
]:
    assert rm.sjis_to_jis(lead, trail) == code, (hex(lead), hex(trail))
assert [b for b in range(256) if rm.is_lead_byte(b)] == (
    list(range(0x80, 0xA0)) + list(range(0xE0, 0x100)))

# Empty input: one blank page, page count in the trailer.
assert body(rm.render(b"", 1, 0, 1)) == [
    "%%Page: ? 1", "showpage", "%%Trailer", "%%Pages: 1", "%%EOF"]

# First glyph with seed 1, horizontal: size 60 at (102, 682), no tilt,
# the jittered clip corners and style variant 1 (drop shadow).
first_h = body(rm.render(b"\x82\xa0", 1, 0, 1))
assert first_h == [
    "%%Page: ? 1", "save", "gs", "102 682 tr", "0 rotate",
    "np -30 -31 mv 31 -31 ln 29 30 ln -28 28 ln cp clip",
    "60 60 scale", "/GothicBBB-Medium-H .8 sf", "clippath 0.3 sg 0 lw st",
    "-.4 -.3 mv", "0.3 sg 0.15 lw <2422> true chp st", "-.4 -.3 mv",
    "-.04 .04 rm", "0 sg 0.08 lw <2422> true chp st", "-.4 -.3 mv",
    "-.04 .04 rm", "1 sg <2422> s", "gr", "", "restore",
    "showpage", "%%Trailer", "%%Pages: 1", "%%EOF"], first_h

# Same draws in the vertical build.
first_v = body(rm.render(b"\x82\xa0", 1, 1, 1))
assert first_v[3:9] == [
    "481 667 tr", "0 rotate",
    "np -30 -31 mv 31 -31 ln 29 30 ln -28 28 ln cp clip",
    "60 60 scale", "/GothicBBB-Medium-V .8 sf", "clippath 0.3 sg 0 lw st"]
assert first_v[9] == "0 .4 mv"

# Second glyph: the pen moved on by (draw 14 mod 10) + 60/3 + 60, and the
# second glyph's own size and jitter come from draws 15 to 17.
g = rm.Rand15(1)
d = [g.draw() for _ in range(17)]
size2 = 10 * (d[14] % 7) if d[14] % 7 >= 3 else 10
pen2 = 70 + d[13] % 10 + 80
two = body(rm.render(b"\x82\xa0\x82\xa0", 1, 0, 1))
assert [ln for ln in two if ln.endswith(" tr")][1] == "%d %d tr" % (
    pen2 + size2 // 2 + d[16] % 4, 680 + d[15] % 6 - 3)

# Line reader: CR LF is a line end, a lone CR stays (also just before EOF
# and Ctrl-Z), Ctrl-Z ends everything, NUL ends the scan of its line, an
# empty line counts, a trailing line without LF counts.
assert rm.split_lines(b"a\r\nb\rc\n\nd\r") == [b"a", b"b\rc", b"", b"d\r"]
assert rm.split_lines(b"x\r\x1a\ny\n") == [b"x\r"]
assert rm.split_lines(b"\x1ay\n") == []
assert rm.split_lines(b"a\n\x1a") == [b"a"]
assert rm.split_lines(b"a\r\r\n") == [b"a\r"]
lines = body(rm.render(b"A\x00B\r\n\r", 7, 0, 1))
assert lines == [
    "%%Page: ? 1", "save", "(ANK:0x41) p", "restore",
    "save", "(ANK:0x0d) p", "restore",
    "showpage", "%%Trailer", "%%Pages: 1", "%%EOF"], lines
# Half-width katakana is a marker; a lead byte at the end is a glyph.
lines = body(rm.render(b"\xb1\x82", 1, 0, 1))
assert lines[2] == "(ANK:0xb1) p" and lines[3] == "gs"
assert any("<22e1>" in ln for ln in lines)

# Pages: seven lines horizontal, six columns vertical; landscape six lines
# and eight columns.
for vertical, portrait, per_page in ((0, 1, 7), (1, 1, 6), (0, 0, 6), (1, 0, 8)):
    for n in (per_page - 1, per_page, per_page + 1, 3 * per_page):
        doc = body(rm.render(b"\n" * n, 1, vertical, portrait))
        pages = 1 + n // per_page
        assert doc.count("showpage") == pages
        assert doc[-2] == "%%%%Pages: %d" % pages
        assert doc.count("landscape") == (0 if portrait else pages)

# Column starts in the vertical build: 480 down to 30, then a new page.
doc = body(rm.render("字\n".encode("shift_jis") * 7, 1, 1, 1))
xs = [int(ln.split()[0]) for ln in doc if ln.endswith(" tr")]
assert [(x + 3) // 90 for x in xs] == [5, 4, 3, 2, 1, 0, 5], xs
assert doc.index("%%Page: ? 2") < [i for i, ln in enumerate(doc)
                                    if ln.endswith(" tr")][6]

# Long lines are not split and the pen is not bounded.
doc = body(rm.render("字".encode("shift_jis") * 2000, 3, 0, 1))
assert doc.count("save") == 1 and doc.count("gs") == 2000
assert int([ln for ln in doc if ln.endswith(" tr")][-1].split()[0]) > 32767

print("reference model self-test: OK")
