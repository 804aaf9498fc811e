#!/usr/bin/python3
"""What the printed letters look like, through the real programs.

Usage: print_fidelity_test.py CHECK BUILD_DIR SOURCE_DIR
CHECK is one of:
  small_cutouts  ＿、。亜 set small by snipt and by sniptv at 300 dpi: each
                 patch keeps the same ink in lines as in columns (a
                 column's patch holds the whole em box), and ＿ shows
"""

import os
import re
import subprocess
import sys
import tempfile

from png_image import read_gray_png

# Seed 36 draws the four glyphs of the fixture small in both programs (the
# draws of a glyph do not depend on the direction); the check reads the
# sizes from the documents all the same.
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


CHECKS = {"small_cutouts": check_small_cutouts}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in CHECKS:
        fail("usage: print_fidelity_test.py {%s} BUILD_DIR SOURCE_DIR" % "|".join(CHECKS))
    with tempfile.TemporaryDirectory() as work:
        CHECKS[sys.argv[1]](sys.argv[2], work)


if __name__ == "__main__":
    main()
