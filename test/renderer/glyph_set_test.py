#!/usr/bin/python3
"""Every JIS X 0208 code in each of the four fonts, drawn from the right glyph.

Usage: glyph_set_test.py CHECK SNIPT_RENDER SOURCE_DIR
CHECK is one of:
  whole_set  all 94 x 94 codes in Ryumin-Light-H/-V and GothicBBB-Medium-H/-V
             to PDF; every glyph embedded in the PDF has the outline of the
             font's own glyph for the code, and the codes that come out empty
             are those of the README's table
  png_pdf    the codes of rows 1 to 8, as Ghostscript draws them (PNG) and as
             poppler draws the PDF (pdftoppm): the same glyph in every cell
  chosen_fonts  whole_set with Takao Mincho and VL Gothic chosen on the
             command line (--mincho, --gothic): every glyph is the chosen
             font's own, and the codes that come out empty are exactly those
             the font has no glyph for

The fonts are the ones in the font map beside SNIPT_RENDER (share/snipt/cidfmap),
or the chosen ones.
The expected glyph of a code is the one the model of tools/glyph_choice.py
chooses, from the font and Adobe's CMaps alone.
A second way to the glyph checks the first for the symbols (rows 1 to 8):
the character's glyph in the cmap, in full-width form, must have the same
outline as the CID's, save for the codes in CHARACTER_GLYPHS.

Run against a snipt-render with another prelude or font map, whole_set lists
every code drawn from another glyph.
"""

import base64
import json
import os
import re
import subprocess
import sys
import tempfile

# The tests' helpers, the checkers of rendered pages and the glyph model.
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, *path) for path in (("..", "support"), ("..", "oracles"),
                                                      ("..", "..", "tools"))]
from needs import need_file, need_module, need_program  # noqa: E402

need_module("fontTools", "python3-fonttools")
from fontTools.ttLib import TTFont  # noqa: E402

from png_image import read_gray_png  # noqa: E402

from glyph_choice import (FONTS, Font, all_codes, font_paths,  # noqa: E402
                          jis_character, read_cmap)


# The character of a code is the JIS X 0208 one (Python's EUC-JP table).
# Where CP932, Windows' Shift-JIS, takes another, the JIS character is the
# one drawn; the table holds each such code, its JIS character and CP932's.
JIS_NOT_CP932 = {
    0x2141: ("\u301c", "\uff5e"),  # 〜 WAVE DASH; CP932 ～ FULLWIDTH TILDE
    0x2142: ("\u2016", "\u2225"),  # ‖ DOUBLE VERTICAL LINE; CP932 ∥ PARALLEL TO
    0x215D: ("\u2212", "\uff0d"),  # − MINUS SIGN; CP932 － FULLWIDTH HYPHEN-MINUS
    0x2171: ("\u00a2", "\uffe0"),  # ¢ CENT SIGN; CP932 ￠ FULLWIDTH CENT SIGN
    0x2172: ("\u00a3", "\uffe1"),  # £ POUND SIGN; CP932 ￡ FULLWIDTH POUND SIGN
    0x224C: ("\u00ac", "\uffe2"),  # ¬ NOT SIGN; CP932 ￢ FULLWIDTH NOT SIGN
}

# Codes whose glyph is not the cmap's full-width glyph of the JIS
# character, and the character whose glyph it is: the IPAex fonts send
# U+00AC to a proportional ¬ and have no full-width form of it; their
# full-width ¬ is the glyph of U+FFE2.
CHARACTER_GLYPHS = {0x224C: "\uffe2"}


def fail(message):
    print("glyph_set_test: " + message, file=sys.stderr)
    sys.exit(1)


def outline(glyf, name):
    """A glyph's outline: its points and contour ends, components resolved."""
    glyph = glyf[name]
    if glyph.numberOfContours == 0:
        return ()
    coordinates, ends, _ = glyph.getCoordinates(glyf)
    return (tuple(coordinates), tuple(ends))


def describe(code):
    character = jis_character(code)
    return "%04X %s" % (code, character if character else "(unassigned)")


def symbols_cross_check(fonts, cmaps):
    """The CIDs' glyphs of rows 1 to 8 against the cmap's glyphs of their characters."""
    problems = []
    for name, font in fonts.items():
        if not font.named:
            continue
        for code in all_codes():
            if code >= 0x3021 or code not in cmaps["H"]:
                continue
            character = CHARACTER_GLYPHS.get(code, jis_character(code))
            by_character = font.by_character(character)
            by_cid = font.glyph(code, cmaps["H"][code], "H")
            if by_character is None or outline(font.glyf, by_character) != outline(font.glyf, by_cid):
                problems.append("%s: %s: CID glyph %s, character glyph %s"
                                % (name, describe(code), by_cid, by_character))
    for code, (jis, _) in JIS_NOT_CP932.items():
        if jis_character(code) != jis:
            problems.append("%s: the JIS character is %s" % (describe(code), ascii(jis)))
    return problems


def whole_document(fonts, codes):
    """One page a font of FONTS: every code of CODES in a grid, 94 to a row."""
    lines = ["%!PS", "/g { moveto show } bind def"]
    for font, direction in fonts:
        lines.append("/%s-%s findfont 6 scalefont setfont" % (font, direction))
        for i, code in enumerate(codes):
            x, y = 8 + (i % 94) * 6.1, 830 - (i // 94) * 8.7
            lines.append("<%04x> %.1f %.1f g" % (code, x, y))
        lines.append("showpage")
    return "\n".join(lines) + "\n"


# A tokenizer for content streams: enough for what pdfwrite writes.
TOKEN = re.compile(rb"\s*(?:(\()|<([0-9A-Fa-f\s]*)>|(/[^\s/\[\]()<>]*)|(\[|\])"
                   rb"|([-+.0-9]+)|([A-Za-z'\"*]+))")
ESCAPES = {ord("n"): b"\n", ord("r"): b"\r", ord("t"): b"\t", ord("b"): b"\b",
           ord("f"): b"\f"}


def literal_string(data, at):
    """The literal string that begins after the ( at AT, and the index after it."""
    out, depth = bytearray(), 1
    while True:
        ch = data[at]
        at += 1
        if ch == ord("\\"):
            nxt = data[at]
            if nxt in b"01234567":
                digits = re.match(rb"[0-7]{1,3}", data[at:at + 3]).group(0)
                out.append(int(digits, 8) & 0xFF)
                at += len(digits)
                continue
            at += 1
            if nxt in ESCAPES:
                out += ESCAPES[nxt]
            elif nxt == ord("\r"):
                at += data[at] == ord("\n")
            elif nxt != ord("\n"):
                out.append(nxt)
        elif ch == ord("("):
            depth += 1
            out.append(ch)
        elif ch == ord(")"):
            depth -= 1
            if depth == 0:
                return bytes(out), at
            out.append(ch)
        else:
            out.append(ch)


def shown_strings(content):
    """(font resource, bytes) for every string shown, in order."""
    stack, shown, font, at = [], [], None, 0
    while at < len(content):
        m = TOKEN.match(content, at)
        if not m or m.end() == at:
            if content[at:].strip() == b"":
                break
            raise ValueError("content stream: cannot read at %d" % at)
        at = m.end()
        if m.group(1):
            value, at = literal_string(content, at)
            stack.append(value)
        elif m.group(2) is not None:
            stack.append(bytes.fromhex(m.group(2).decode().replace(" ", "")))
        elif m.group(3):
            stack.append(m.group(3).decode())
        elif m.group(4):
            stack.append(m.group(4).decode())
        elif m.group(5):
            stack.append(float(m.group(5)))
        else:
            operator = m.group(6).decode()
            if operator == "Tf":
                font = stack[-2]
            elif operator in ("Tj", "'", '"'):
                shown.append((font, stack[-1]))
            elif operator == "TJ":
                shown += [(font, item) for item in stack if isinstance(item, bytes)]
            stack = []
    return shown


class Pdf:
    """The objects of a PDF, with their streams decoded, by way of qpdf."""

    def __init__(self, path):
        out = subprocess.run(["qpdf", "--json=2", "--json-stream-data=inline",
                              "--decode-level=generalized", path, "-"],
                             check=True, capture_output=True).stdout
        self.objects = {}
        for key, value in json.loads(out)["qpdf"][1].items():
            if key.startswith("obj:"):
                self.objects[key[4:]] = value

    def get(self, ref):
        value = self.objects[ref]
        return value["stream"]["dict"] if "stream" in value else value["value"]

    def data(self, ref):
        return base64.b64decode(self.objects[ref]["stream"]["data"])

    def resolve(self, value):
        return self.get(value) if isinstance(value, str) and value.endswith(" R") else value

    def pages(self):
        found = []

        def walk(ref):
            node = self.get(ref)
            if node["/Type"] == "/Pages":
                for kid in node["/Kids"]:
                    walk(kid)
            else:
                found.append(node)

        walk(self.root_pages())
        return found

    def root_pages(self):
        for value in self.objects.values():
            v = value.get("value")
            if isinstance(v, dict) and v.get("/Type") == "/Catalog":
                return v["/Pages"]
        raise ValueError("no catalog")


class EmbeddedFont:
    """A Type 0 font of the PDF: its CMap name, CID -> glyph map and glyphs."""

    def __init__(self, pdf, ref, workdir, direction):
        font = pdf.get(ref)
        if font.get("/Subtype") != "/Type0":
            fail("%s: a %s font in the PDF" % (direction, font.get("/Subtype")))
        self.encoding = font["/Encoding"].lstrip("/")
        descendant = pdf.get(pdf.resolve(font["/DescendantFonts"])[0])
        cid_map = descendant.get("/CIDToGIDMap", "/Identity")
        self.cid_to_gid = None if cid_map == "/Identity" else pdf.data(cid_map)
        descriptor = pdf.get(descendant["/FontDescriptor"])
        path = os.path.join(workdir, "font-%s-%s.ttf" % (direction, ref.split()[0]))
        with open(path, "wb") as f:
            f.write(pdf.data(descriptor["/FontFile2"]))
        self.tt = TTFont(path)
        self.glyf = self.tt["glyf"]
        self.order = self.tt.getGlyphOrder()

    def outline(self, cid):
        gid = cid
        if self.cid_to_gid is not None:
            gid = int.from_bytes(self.cid_to_gid[2 * cid:2 * cid + 2], "big") \
                if 2 * cid + 2 <= len(self.cid_to_gid) else 0
        return outline(self.glyf, self.order[gid]) if gid < len(self.order) else ()


def ranges(codes):
    """Codes as runs within their rows: "2141, 2230-2239"; "none" for no codes."""
    runs = []
    for code in sorted(codes):
        if runs and runs[-1][1] + 1 == code:
            runs[-1][1] = code
        else:
            runs.append([code, code])
    return ", ".join("%04X" % a if a == b else "%04X-%04X" % (a, b) for a, b in runs) or "none"


def readme_empty_codes(source):
    """The codes the README's table says come out empty."""
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        text = f.read()
    m = re.search(r"<!-- empty codes -->\n(.*?)\n<!-- end of empty codes -->", text, re.S)
    if not m:
        fail("README.md: no table of the codes that come out empty")
    codes = set()
    for line in m.group(1).splitlines():
        if not line.startswith("|") or line.startswith("| ---"):
            continue
        codes_cell = line.split("|")[2]
        for first, last in re.findall(r"0x([0-9A-F]{4})(?:-0x([0-9A-F]{4}))?", codes_cell):
            first, last = int(first, 16), int(last or first, 16)
            codes |= {c for c in range(first, last + 1)
                      if 0x21 <= c & 0xFF <= 0x7E and 0x21 <= c >> 8 <= 0x7E}
    return codes


# The fonts chosen_fonts chooses, TrueType fonts that name no glyph after
# a CID, so that every code goes by its character.
CHOSEN = {"Ryumin-Light": ("--mincho", "/usr/share/fonts/truetype/takao-mincho/TakaoMincho.ttf"),
          "GothicBBB-Medium": ("--gothic", "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf")}


def check_whole_set(render, source, workdir, chosen=False):
    if chosen:
        paths = {name: path for name, (_, path) in CHOSEN.items()}
        options = [word for option in CHOSEN.values() for word in option]
    else:
        # Where snipt-render looks for its font map: beside it or one up.
        here = os.path.dirname(render)
        maps = [os.path.join(d, "share", "snipt", "cidfmap") for d in (here, os.path.dirname(here))]
        paths = font_paths(next((m for m in maps if os.path.exists(m)), maps[0]))
        options = []
    fonts = {name: Font(paths[name]) for name, _ in FONTS}
    cmaps = {d: read_cmap(d) for d in ("H", "V")}
    # The cross-check holds the default fonts' own tables to the model.
    problems = [] if chosen else symbols_cross_check(fonts, cmaps)

    # As in the documents of snipt and sniptv, one direction a document:
    # pdfwrite shares a font between H and V and draws what does not fit
    # as bitmaps.
    codes = all_codes()
    renders, pages = [], []
    for direction in ("H", "V"):
        fonts_of = [f for f in FONTS if f[1] == direction]
        document = os.path.join(workdir, "whole-%s.ps" % direction)
        with open(document, "w", encoding="ascii") as f:
            f.write(whole_document(fonts_of, codes))
        renders.append(subprocess.Popen([render] + options + ["-o", document[:-3] + ".pdf", document]))
    for process in renders:
        if process.wait() != 0:
            fail("snipt-render failed")
    for direction in ("H", "V"):
        pdf = Pdf(os.path.join(workdir, "whole-%s.pdf" % direction))
        pages += [(pdf, page) for page in pdf.pages()]
    if len(pages) != len(FONTS):
        fail("%d pages, not %d" % (len(pages), len(FONTS)))

    empty, lacking = {}, {}
    embedded = {}
    for (name, direction), (pdf, page) in zip(sorted(FONTS, key=lambda f: f[1]), pages):
        resources = pdf.resolve(page["/Resources"])
        font_refs = pdf.resolve(resources["/Font"])
        contents = page["/Contents"]
        contents = contents if isinstance(contents, list) else [contents]
        content = b"\n".join(pdf.data(ref) for ref in contents)
        shown = []
        for resource, data in shown_strings(content):
            ref = font_refs[resource]
            key = (direction, ref)
            if key not in embedded:
                embedded[key] = EmbeddedFont(pdf, ref, workdir, direction)
            shown += [(embedded[key], data[i] << 8 | data[i + 1]) for i in range(0, len(data), 2)]
        where = "%s-%s" % (name, direction)
        if [code for _, code in shown] != codes:
            fail("%s: the PDF shows %d codes, not the %d of the document in order"
                 % (where, len(shown), len(codes)))
        font = fonts[name]
        empty[where], lacking[where] = set(), set()
        for pdf_font, code in shown:
            if pdf_font.encoding not in cmaps:
                fail("%s: a font with the encoding %s in the PDF" % (where, pdf_font.encoding))
            cid = cmaps[pdf_font.encoding].get(code)
            drawn = pdf_font.outline(cid if cid is not None else 0)
            glyph = font.glyph(code, cmaps[direction].get(code), direction)
            expected = outline(font.glyf, glyph) if glyph else ()
            if not drawn:
                empty[where].add(code)
            if not glyph:
                lacking[where].add(code)
            # A code with no glyph is the README table's to tell.
            if drawn != expected and glyph:
                problems.append("%s: %s: drawn from another glyph than %s"
                                % (where, describe(code), glyph))

    readme = readme_empty_codes(source)
    for where, codes_empty in empty.items():
        if chosen:
            # Empty exactly where the font lacks the glyph (or the code is
            # unassigned), and so for the ideographic space, which has no ink.
            expected = lacking[where] | {0x2121}
            if codes_empty != expected:
                problems.append("%s: empty but with a glyph in the font: %s; without one but drawn: %s"
                                % (where, ranges(codes_empty - expected),
                                   ranges(expected - codes_empty)))
        elif codes_empty != readme:
            problems.append("%s: empty but not in the README's table: %s; in the table but drawn: %s"
                            % (where, ranges(codes_empty - readme), ranges(readme - codes_empty)))
    for problem in problems:
        print(problem)
    if problems:
        fail("%d codes or checks wrong" % len(problems))


def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    m = re.match(rb"P5\s+(\d+)\s+(\d+)\s+255\s", data)
    width, height = int(m.group(1)), int(m.group(2))
    pixels = data[m.end():]
    return width, height, [pixels[y * width:(y + 1) * width] for y in range(height)]


SYMBOL_CELL = 24  # points: one cell of the symbols page, one pixel a point


def blurred_ink(rows):
    """The ink of each pixel and its eight neighbours; one pixel less on every side."""
    ink = [[255 - v for v in row] for row in rows]
    across = [[r[x - 1] + r[x] + r[x + 1] for x in range(1, len(r) - 1)] for r in ink]
    return [[a + b + c for a, b, c in zip(across[y - 1], across[y], across[y + 1])]
            for y in range(1, len(across) - 1)]


def cell_difference(a, b, left, top):
    """How much of the ink of the cell at LEFT, TOP differs between A and B, blurred."""
    difference = ink_a = ink_b = 0
    for y in range(top - 2, top + SYMBOL_CELL):
        row_a, row_b = a[y][left - 2:left + SYMBOL_CELL], b[y][left - 2:left + SYMBOL_CELL]
        difference += sum(abs(p - q) for p, q in zip(row_a, row_b))
        ink_a, ink_b = ink_a + sum(row_a), ink_b + sum(row_b)
    # A cell with a speck of ink or none is measured against a small glyph.
    return difference / max(ink_a, ink_b, 255 * 9 * 4)


def symbols_document(fonts, codes):
    """One page a font of FONTS: the codes in cells of SYMBOL_CELL points, 24 to a row."""
    lines = ["%!PS", "/g { moveto show } bind def"]
    for font, direction in fonts:
        lines.append("/%s-%s findfont 16 scalefont setfont" % (font, direction))
        for i, code in enumerate(codes):
            left, top = 10 + (i % 24) * SYMBOL_CELL, 832 - (i // 24) * SYMBOL_CELL
            x, y = (left + 12, top - 4) if direction == "V" else (left + 4, top - 18)
            lines.append("<%04x> %d %d g" % (code, x, y))
        lines.append("showpage")
    return "\n".join(lines) + "\n"


def check_png_pdf(render, workdir):
    # The unassigned codes too: in a PDF they must stay as empty as in a PNG.
    codes = [c for c in all_codes() if c < 0x2921]
    problems = []
    for direction in ("H", "V"):
        fonts_of = [f for f in FONTS if f[1] == direction]
        base = os.path.join(workdir, "symbols-" + direction)
        with open(base + ".ps", "w", encoding="ascii") as f:
            f.write(symbols_document(fonts_of, codes))
        subprocess.run([render, "-r", "72", "-o", base + ".png", base + ".ps"], check=True)
        subprocess.run([render, "-o", base + ".pdf", base + ".ps"], check=True)
        subprocess.run(["pdftoppm", "-r", "72", "-gray", base + ".pdf", base], check=True)
        for page, (font, direction) in enumerate(fonts_of, 1):
            gs_ink = blurred_ink(read_gray_png("%s-%d.png" % (base, page))[2])
            pdf_ink = blurred_ink(read_pgm("%s-%d.pgm" % (base, page))[2])
            for i, code in enumerate(codes):
                left, top = 10 + (i % 24) * SYMBOL_CELL, 10 + (i // 24) * SYMBOL_CELL
                # Antialiasing and rounding move ink by a pixel at the edges
                # of the strokes, a third of it at most in thin box-drawing
                # lines; another glyph moves more than half.
                difference = cell_difference(gs_ink, pdf_ink, left, top)
                if difference > 0.5:
                    problems.append("%s-%s: %s: PNG and PDF differ in %.2f of the ink"
                                    % (font, direction, describe(code), difference))
    for problem in problems:
        print(problem)
    if problems:
        fail("%d symbols differ between the PNG and the PDF" % len(problems))


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("whole_set", "png_pdf", "chosen_fonts"):
        print(__doc__.splitlines()[2], file=sys.stderr)
        sys.exit(2)
    check, render, source = sys.argv[1:]
    need_program("gs", "ghostscript")
    if check == "png_pdf":
        need_program("pdftoppm", "poppler-utils")
    else:
        need_program("qpdf", "qpdf")
    if check == "chosen_fonts":
        for _, path in CHOSEN.values():
            need_file(path, "fonts-takao-mincho and fonts-vlgothic")
    with tempfile.TemporaryDirectory() as workdir:
        if check in ("whole_set", "chosen_fonts"):
            check_whole_set(os.path.abspath(render), source, workdir, check == "chosen_fonts")
        else:
            check_png_pdf(os.path.abspath(render), workdir)


if __name__ == "__main__":
    main()
