#!/usr/bin/python3
"""What the printed letters look like, through the real programs.

Usage: print_fidelity_test.py CHECK BUILD_DIR SOURCE_DIR
CHECK is one of:
  small_cutouts  ＿、。亜 set small by snipt and by sniptv at 300 dpi: each
                 patch keeps the same ink in lines as in columns (a
                 column's patch holds the whole em box), and ＿ shows
  svg_hairlines  the edge of a large patch, a line of width 0, as dark in
                 the SVG page as in Ghostscript's PNG: in Chromium at 96
                 and 300 dpi, in librsvg at 96 dpi
  centring       every code of the four fonts, the IPAex ones and Takao Mincho
                 with VL Gothic, in lines and in columns: its ink centred in
                 its cell, save for what Japanese setting puts off the centre
  vertical_forms  the codes that turn in columns turned, in the four fonts
                 of both pairs (from the horizontal glyph where the font has no
                 vertical form), and those moved in their cell upright
"""

import math
import os
import re
import shutil
import statistics
import unicodedata
import subprocess
import sys
import tempfile

# The tests' helpers and the checkers of rendered pages.
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, *path) for path in (("..", "support"), ("..", "oracles"))]
from needs import need_file, need_program  # noqa: E402
from png_image import read_gray_png, read_png  # noqa: E402

# Seed 36 draws the four glyphs of the fixture small in both programs (the
# draws of a glyph do not depend on the direction); the check reads the
# sizes from the documents all the same.
PAGE_WIDTH = 595.28  # A4, in points

SMALL_SEED = "36"
SMALL_FIXTURE = "＿、。亜"
# ＿ is a hairline along the em box's edge, in a line along its bottom, in a
# column along its left: the patch's edge and the glyph's start are rounded
# to device pixels apart, so it keeps anything from a quarter to all of its
# ink, but never none.
EDGE_LINE = "＿"


def fail(message):
    print("print_fidelity_test: " + message, file=sys.stderr)
    sys.exit(1)


def run(command, data=None):
    result = subprocess.run(command, input=data, capture_output=True)
    if result.returncode != 0:
        fail("%s: exit status %d: %s" % (command[0], result.returncode,
                                        result.stderr.decode(errors="replace")))
    return result.stdout


def render_png(render, document, dpi, work, extra=()):
    """The gray rows of the first page of the document, at dpi."""
    path = os.path.join(work, "page.ps")
    with open(path, "wb") as f:
        f.write(document)
    run([render, *extra, "-r", str(dpi), "-o", os.path.join(work, "page.png"), path])
    return read_gray_png(os.path.join(work, "page-1.png"))


def patch_centres(document):
    """(x, y) in points of every glyph's patch, in the order of the text."""
    return [(int(x), int(y)) for x, y in re.findall(rb"\r\n(-?\d+) (-?\d+) tr\r\n", document)]


def ink_by_patch(page, centres, dpi):
    """The ink (255 - gray, summed) nearest to each patch's centre."""
    width, height, rows = page
    scale = dpi / 72
    pixels = [(x * scale, height - y * scale) for x, y in centres]
    ink = [0] * len(centres)
    for row_index, row in enumerate(rows):
        for x, value in enumerate(row):
            if value == 255:
                continue
            distances = [(x + 0.5 - px) ** 2 + (row_index + 0.5 - py) ** 2 for px, py in pixels]
            ink[distances.index(min(distances))] += 255 - value
    return ink


def check_small_cutouts(build, work):
    render = os.path.join(build, "snipt-render")
    text = (SMALL_FIXTURE + "\n").encode("cp932")
    inks = {}
    for program in ("snipt", "sniptv"):
        document = run([os.path.join(build, program), "-s", SMALL_SEED], text)
        if document.count(b" 10 sf\r\n") != len(SMALL_FIXTURE):
            fail("%s -s %s: the fixture's glyphs are not all small" % (program, SMALL_SEED))
        centres = patch_centres(document)
        inks[program] = ink_by_patch(render_png(render, document, 300, work), centres, 300)
    for character, line, column in zip(SMALL_FIXTURE, inks["snipt"], inks["sniptv"]):
        print("%s: ink %d in a line, %d in a column" % (character, line, column))
        if character == EDGE_LINE:
            if min(line, column) < 10 * 255:
                fail("%s: ink %d in a line, %d in a column: not visible in both"
                     % (character, line, column))
        elif abs(line - column) > 0.05 * column:
            fail("%s: a line's patch keeps %d of the ink, a column's %d"
                 % (character, line, column))


def patch_corners(document):
    """The page points of the first patch's corners."""
    x, y, tilt, clip = re.search(rb"\r\n(-?\d+) (-?\d+) tr\r\n(-?\d+) rotate\r\nnp (.*) cp clip",
                                 document).groups()
    numbers = [int(n) for n in re.findall(rb"-?\d+", clip)]
    turn = math.radians(int(tilt))
    return [(int(x) + cx * math.cos(turn) - cy * math.sin(turn),
             int(y) + cx * math.sin(turn) + cy * math.cos(turn))
            for cx, cy in zip(numbers[0::2], numbers[1::2])]


def edge_darkness(channels, rows, corners):
    """How dark the patch's edge is drawn: for each of its four edges, the
    darkest pixel across it at each pixel along it, the median of those
    along the edge, and the median of the four. Where two edges meet (3
    points about a corner) they darken each other and are left out."""
    scale = len(rows[0]) / channels / PAGE_WIDTH
    height = len(rows)
    ends = [(cx * scale, height - cy * scale) for cx, cy in corners]
    edges = list(zip(ends, ends[1:] + ends[:1]))
    across = [{} for _ in edges]
    for y, row in enumerate(rows):
        for x in range(len(row) // channels):
            value = row[x * channels]
            if value == 255 or min((x - cx) ** 2 + (y - cy) ** 2 for cx, cy in ends) < (3 * scale) ** 2:
                continue
            distances = [abs((bx - ax) * (ay - y) - (ax - x) * (by - ay))
                         / math.dist((ax, ay), (bx, by)) for (ax, ay), (bx, by) in edges]
            nearest = distances.index(min(distances))
            (ax, ay), (bx, by) = edges[nearest]
            along = x if abs(bx - ax) > abs(by - ay) else y
            across[nearest][along] = min(across[nearest].get(along, 255), value)
    return statistics.median(statistics.median(a.values()) if a else 255 for a in across)


def chromium_png(svg, dpi, work):
    """Chromium's screenshot of the SVG page at dpi, as (channels, rows)."""
    png = os.path.join(work, "chromium.png")
    sandbox = ["--no-sandbox"] if os.getuid() == 0 else []
    run(["chromium", "--headless", "--disable-gpu", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--user-data-dir=" + os.path.join(work, "chromium"), "--hide-scrollbars", *sandbox,
         "--force-device-scale-factor=%g" % (dpi / 96), "--window-size=794,1123",
         "--screenshot=" + png, "file://" + svg])
    return read_png(png)[2:]


def rsvg_png(svg, dpi, work):
    png = os.path.join(work, "rsvg.png")
    run(["rsvg-convert", "-b", "white", "-d", str(dpi), "-p", str(dpi), svg, "-o", png])
    return read_png(png)[2:]


# librsvg (2.54) knows neither vector-effect nor media queries: it draws the
# width meant for 96 dpi, which at 300 dpi is three device pixels.
SVG_RENDERINGS = [("chromium", chromium_png, 96), ("chromium", chromium_png, 300),
                  ("librsvg", rsvg_png, 96)]


def check_svg_hairlines(build, work):
    render = os.path.join(build, "snipt-render")
    # Seed 1 sets the ideographic space at 60 points with the drop shadow,
    # which has no plate: the page's only ink is the patch's edge.
    document = run([os.path.join(build, "snipt"), "-s", "1"], "\u3000\n".encode("cp932"))
    if b"clippath 0.3 sg 0 lw st" not in document or b"fill" in document:
        fail("snipt -s 1: the ideographic space is no large patch without a plate")
    path = os.path.join(work, "edge.ps")
    with open(path, "wb") as f:
        f.write(document)
    run([render, "-o", os.path.join(work, "edge.svg"), path])
    svg = os.path.join(work, "edge-1.svg")
    corners = patch_corners(document)
    for renderer, rasterize, dpi in SVG_RENDERINGS:
        print_edge = edge_darkness(1, render_png(render, document, dpi, work)[2], corners)
        edge = edge_darkness(*rasterize(svg, dpi, work), corners)
        print("%s at %d dpi: the edge's darkness %d, in print %d"
              % (renderer, dpi, edge, print_edge))
        if abs(edge - print_edge) > 40:
            fail("%s at %d dpi: the patch edge's darkness is %d, in print %d"
                 % (renderer, dpi, edge, print_edge))


CHOSEN_FONTS = {"Ryumin-Light": "/usr/share/fonts/truetype/takao-mincho/TakaoMincho.ttf",
                "GothicBBB-Medium": "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf"}

# What Japanese setting puts off the centre of the cell, in every font: by
# JIS code, then by kind of character.
OFF_CENTRE_CODES = [
    ("punctuation in a corner of the cell", "、。，．：；"),
    ("voiced sound marks and accents", "゛゜´｀¨＾"),
    ("overline and underline", "￣＿"),
    ("iteration mark", "ヽ"),
    ("ellipsis, vertical line", "…｜"),
    ("quotes", "‘’“”"),
    ("brackets", "（）〔〕［］｛｝〈〉《》「」『』【】"),
    ("degree, minute, second", "°′″"),
    ("arc, ring", "⌒Å"),
    ("a sign drawn at the height of Latin text", "¬"),
    ("kana drawn to one side", "イトし"),
    ("capitals with a mark or a descender", "ЁЙДЛЦЩ"),
    ("kanji of a radical's shape", "卜巳亅亠冖匕宀癶丿"),
]
OFF_CENTRE = {c for _, chars in OFF_CENTRE_CODES for c in chars}


def off_centre(character):
    """Whether Japanese setting puts the character off its cell's centre."""
    name = unicodedata.name(character, "")
    return (character in OFF_CENTRE
            or unicodedata.category(character) == "Ll"  # on the baseline, x-height
            or ("SMALL" in name and ("HIRAGANA" in name or "KATAKANA" in name))
            or any(m in unicodedata.normalize("NFD", character) for m in "\u3099\u309a")
            or "BOX DRAWINGS" in name)


def jis_character(code):
    try:
        return bytes([code >> 8 | 0x80, code & 0xFF | 0x80]).decode("euc_jp")
    except UnicodeDecodeError:
        return None


ALL_CODES = [(row << 8) | cell for row in range(0x21, 0x75) for cell in range(0x21, 0x7F)]


def ink_boxes(map_dir, font, size, origin, codes=ALL_CODES):
    """The ink box of each code in the font (a name such as Ryumin-Light-V)
    drawn at size from origin, by Ghostscript's bbox device; None for a code
    without ink."""
    program = ["/%s findfont %d scalefont setfont" % (font, size)]
    program += ["%d %d moveto <%04x> show showpage" % (*origin, code) for code in codes]
    result = subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-I" + map_dir,
                             "-sDEVICE=bbox", os.path.join(map_dir, "prelude.ps"), "-"],
                            input="\n".join(program).encode(), capture_output=True)
    boxes = [tuple(float(v) for v in line.split()[1:])
             for line in result.stderr.decode().splitlines()
             if line.startswith("%%HiResBoundingBox:")]
    if result.returncode != 0 or len(boxes) != len(codes):
        fail("%s: gs drew %d of %d codes" % (font, len(boxes), len(codes)))
    return {code: box if box[2] > box[0] else None for code, box in zip(codes, boxes)}


def font_maps(build, work):
    """(name, directory) of the two font pairs: the map and prelude of the
    build, and the prelude with a map of Takao Mincho and VL Gothic."""
    share = os.path.join(build, "share", "snipt")
    chosen = os.path.join(work, "chosen")
    os.makedirs(chosen, exist_ok=True)
    shutil.copy(os.path.join(share, "prelude.ps"), chosen)
    with open(os.path.join(chosen, "cidfmap"), "w") as f:
        for name, path in CHOSEN_FONTS.items():
            f.write("/%s << /FileType /TrueType /Path (%s) /SubfontID 0 /CSI [(Japan1) 6] >> ;\n"
                    % (name, path))
    return [("IPAex", share), ("Takao Mincho, VL Gothic", chosen)]


def check_centring(build, work):
    # At 100 points from (100, 400) a line's cell runs from x 100 to 200 and
    # y 388 to 488; a column's from x 50 to 150 and y 300 to 400.
    size, centres = 100, {"H": (150, 438), "V": (100, 350)}
    # Across a line's cell narrow glyphs go wrong; up and down, glyphs made
    # for Latin text (VL Gothic's − × ÷ § ¶) sit on their own axis, 0.07 em
    # below the cell's centre.
    limits = (0.06, 0.08)
    wrong = []
    for pair, map_dir in font_maps(build, work):
        for font in CHOSEN_FONTS:
            for direction, (cx, cy) in centres.items():
                boxes = ink_boxes(map_dir, "%s-%s" % (font, direction), size, (100, 400))
                for code, box in boxes.items():
                    character = jis_character(code)
                    if box is None or character is None or off_centre(character):
                        continue
                    off = ((box[0] + box[2]) / 2 - cx) / size, ((box[1] + box[3]) / 2 - cy) / size
                    if any(abs(d) > limit for d, limit in zip(off, limits)):
                        wrong.append("%s, %s-%s: %04X %s off by (%.3f, %.3f) em"
                                     % (pair, font, direction, code, character, *off))
    for line in wrong:
        print(line)
    if wrong:
        fail("%d glyphs off the centre of their cells" % len(wrong))


# The codes the V CMap sends to other glyphs: those turned a quarter in
# columns, and those moved within the cell (small kana, 、。), which stay
# upright; and the quotes, which columns turn.
TURNED = "￣＿ー―‐〜‖｜…‥（）〔〕［］｛｝〈〉《》「」『』【】＝‘’“”"
UPRIGHT = "、。ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ"


def check_vertical_forms(build, work):
    codes = {c: int.from_bytes(bytes(b - 0x80 for b in c.encode("euc_jp")), "big")
             for c in TURNED + UPRIGHT}
    wrong = []
    for pair, map_dir in font_maps(build, work):
        for font in CHOSEN_FONTS:
            lines, columns = (ink_boxes(map_dir, "%s-%s" % (font, d), 100, (100, 400),
                                        list(codes.values())) for d in "HV")
            for character, code in codes.items():
                h, v = lines[code], columns[code]
                if h is None or v is None:
                    wrong.append("%s, %s: %s has no ink" % (pair, font, character))
                    continue
                width, height = h[2] - h[0], h[3] - h[1]
                if abs(width - height) < 10:
                    continue  # about square: turned or not, the same box
                drawn = (v[2] - v[0], v[3] - v[1])
                # Turned, a tall glyph is wide and a wide one tall.
                if ((drawn[0] > drawn[1]) == (width > height)) == (character in TURNED):
                    wrong.append("%s, %s: %s in a column %.0f x %.0f, in a line %.0f x %.0f (%s)"
                                 % (pair, font, character, *drawn, width, height,
                                    "turned" if character in TURNED else "upright"))
    for line in wrong:
        print(line)
    if wrong:
        fail("%d codes wrongly turned in columns" % len(wrong))


CHECKS = {"small_cutouts": check_small_cutouts, "svg_hairlines": check_svg_hairlines,
          "centring": check_centring, "vertical_forms": check_vertical_forms}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in CHECKS:
        fail("usage: print_fidelity_test.py {%s} BUILD_DIR SOURCE_DIR" % "|".join(CHECKS))
    check = sys.argv[1]
    need_program("gs", "ghostscript")
    if check == "svg_hairlines":
        need_program("pdftocairo", "poppler-utils")
        need_program("chromium", "chromium")
        need_program("rsvg-convert", "librsvg2-bin")
    if check in ("centring", "vertical_forms"):
        for path in CHOSEN_FONTS.values():
            need_file(path, "fonts-takao-mincho and fonts-vlgothic")
    with tempfile.TemporaryDirectory() as work:
        CHECKS[check](sys.argv[2], work)


if __name__ == "__main__":
    main()
