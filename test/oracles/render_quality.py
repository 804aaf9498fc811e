#!/usr/bin/env python3
"""Helpers of render_quality_test.sh: a page of small glyphs, and how far a
PNG of it departs from the same page rendered at a higher resolution.

  render_quality.py grid SAMPLE.sjis > grid.ps
      every double-byte character of the sample, each set three times as
      snipt sets a small glyph (10-point Ryumin-Light, tilted 0, 3 and -2
      degrees), in cells of 36 points, 15 to a row.
  render_quality.py mismatch SAMPLE.sjis LOW.png HIGH.png DPI
      for the grid of that sample, one line a glyph, "CHARACTER MISMATCH": the ink of LOW (rendered at
      DPI) that differs from HIGH (rendered at a whole multiple of DPI)
      scaled down to DPI, over the ink of HIGH, both blurred by a pixel and
      HIGH moved by up to a pixel to fit, so that where the renderer puts a
      glyph to the pixel does not count, but a stroke that is lost does.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_image import read_gray_png  # noqa: E402

CELL = 36  # points
COLUMNS = 15
TOP = 770  # the top of the first row, in points from the bottom of the page
TILTS = (0, 3, -2)
GLYPH = 24  # the square measured around each glyph's centre, in points


def characters(path):
    """The double-byte characters of a Shift-JIS file, each once, in order."""
    text = open(path, "rb").read().decode("shift_jis")
    seen = []
    for c in text:
        if len(c.encode("shift_jis")) == 2 and c not in seen:
            seen.append(c)
    return seen


def cells(chars):
    """(character, tilt, centre x, centre y) of every glyph of the page."""
    glyphs = [(c, t) for c in chars for t in TILTS]
    for i, (c, t) in enumerate(glyphs):
        yield c, t, CELL * (1 + i % COLUMNS) + CELL // 2, TOP - CELL * (i // COLUMNS) - CELL // 2


def emit_grid(chars):
    print("%!PS-Adobe-3.0\n%%Pages: 1\n%%EndComments\n%%Page: 1 1")
    print("/Ryumin-Light-H findfont 10 scalefont setfont")
    for c, tilt, x, y in cells(chars):
        jis = bytes(b - 0x80 for b in c.encode("euc_jp")).hex()
        print(f"gsave {x} {y} translate {tilt} rotate -5 -5 moveto <{jis}> show grestore")
    print("showpage\n%%EOF")


def blurred(square):
    """The square smoothed by a 3 by 3 binomial kernel, edges repeated."""
    n = len(square)
    kernel = (1, 2, 1)

    def at(x, y):
        return square[min(max(y, 0), n - 1)][min(max(x, 0), n - 1)]
    return [[sum(kernel[j + 1] * kernel[i + 1] * at(x + i, y + j)
                 for j in (-1, 0, 1) for i in (-1, 0, 1)) / 16 for x in range(n)]
            for y in range(n)]


def mismatches(chars, low_path, high_path, dpi):
    width, height, low = read_gray_png(low_path)
    high_width, high_height, high = read_gray_png(high_path)
    k = round(high_width / width)

    # Ink (0 white, 255 black) of pixel x, y counted from the bottom left
    # corner of the page, where Ghostscript puts the page's origin.
    def low_ink(x, y):
        return 255 - low[height - 1 - y][x]

    def high_ink(x, y):
        return sum(255 - high[high_height - 1 - (y * k + j)][x * k + i]
                   for j in range(k) for i in range(k)) / (k * k)

    n = round(GLYPH * dpi / 72)
    for c, _, cx, cy in cells(chars):
        x0, y0 = round((cx - GLYPH / 2) * dpi / 72), round((cy - GLYPH / 2) * dpi / 72)
        lo = blurred([[low_ink(x, y) for x in range(x0, x0 + n)] for y in range(y0, y0 + n)])
        hi = blurred([[high_ink(x, y) for x in range(x0, x0 + n)] for y in range(y0, y0 + n)])
        ink = sum(map(sum, hi))
        best = min(sum(abs(lo[y + dy][x + dx] - hi[y][x])
                       for y in range(1, n - 1) for x in range(1, n - 1))
                   for dx in (-1, 0, 1) for dy in (-1, 0, 1))
        print(f"{c} {best / ink:.3f}")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "grid":
        emit_grid(characters(sys.argv[2]))
    elif len(sys.argv) == 6 and sys.argv[1] == "mismatch":
        mismatches(characters(sys.argv[2]), sys.argv[3], sys.argv[4], int(sys.argv[5]))
    else:
        sys.exit(__doc__)
