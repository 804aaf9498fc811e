#!/usr/bin/env python3
"""The comparer of renderings on small pages made here: what it must let
pass (antialiasing, a hairline drawn thinner, a size a pixel off, alpha
over white) and what it must not (a shape missing or moved, a blank page)."""
import contextlib
import io
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import raster_compare  # noqa: E402
from png_alpha_check_selftest import write_png  # noqa: E402

SIZE = 120


def page(shapes, hairline=0, size=SIZE):
    """Gray rows: black squares (x, y, side) and a hairline of that level
    along row 100 (0 for none)."""
    rows = [[255] * size for _ in range(size)]
    for x0, y0, side in shapes:
        for y in range(y0, y0 + side):
            for x in range(x0, x0 + side):
                rows[y][x] = 0
    if hairline:
        for x in range(5, 55):
            rows[100][x] = hairline
    return rows


def soften(rows):
    """Antialiased edges: each pixel next to black and white goes half gray."""
    out = [row[:] for row in rows]
    for y in range(1, len(rows) - 1):
        for x in range(1, len(rows) - 1):
            near = {rows[y][x - 1], rows[y][x + 1], rows[y - 1][x], rows[y + 1][x]}
            if rows[y][x] == 255 and 0 in near:
                out[y][x] = 128
    return out


SQUARES = [(10, 10, 12), (30, 12, 10), (12, 30, 14)]
CASES = [
    ("the same page", page(SQUARES), 1, 0),
    ("antialiased edges", soften(page(SQUARES)), 1, 0),
    ("a hairline drawn faint", page(SQUARES, 230), 1, 0),
    ("a page a pixel larger", page(SQUARES, size=SIZE + 1), 1, 0),
    ("alpha over white", page(SQUARES), 2, 0),
    ("a square missing", page(SQUARES[:2]), 1, 1),
    ("a square moved", page(SQUARES[:2] + [(40, 40, 14)]), 1, 1),
]


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as directory:
        reference = f"{directory}/reference.png"
        write_png(reference, [[(v,) for v in row] for row in page(SQUARES, 77)], 1)
        blank = f"{directory}/blank.png"
        write_png(blank, [[(255,)] * SIZE for _ in range(SIZE)], 1)
        runs = [(name, rows, channels, reference, want) for name, rows, channels, want in CASES]
        runs.append(("blank pages", [[255] * SIZE for _ in range(SIZE)], 1, blank, 1))
        for name, rows, channels, against, want in runs:
            other = f"{directory}/other.png"
            if channels == 2:
                # Paper transparent, ink opaque: white once laid over white.
                write_png(other, [[(v, 0 if v == 255 else 255) for v in row] for row in rows], 2)
            else:
                write_png(other, [[(v,) for v in row] for row in rows], 1)
            with contextlib.redirect_stdout(io.StringIO()) as out, \
                    contextlib.redirect_stderr(io.StringIO()):
                status = raster_compare.main([against, other])
            if status != want:
                print(f"FAIL: {name}: status {status}, wanted {want}; {out.getvalue().strip()}")
                failures += 1
    print("raster_compare self-test:", "failed" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
