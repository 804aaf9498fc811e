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
"""

import math
import os
import re
import statistics
import subprocess
import sys
import tempfile

from png_image import read_gray_png, read_png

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


CHECKS = {"small_cutouts": check_small_cutouts, "svg_hairlines": check_svg_hairlines}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in CHECKS:
        fail("usage: print_fidelity_test.py {%s} BUILD_DIR SOURCE_DIR" % "|".join(CHECKS))
    with tempfile.TemporaryDirectory() as work:
        CHECKS[sys.argv[1]](sys.argv[2], work)


if __name__ == "__main__":
    main()
