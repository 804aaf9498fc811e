#!/usr/bin/env python3
"""Compares two renderings of one page, as rasterized by different
renderers (a PDF rasterizer, an SVG renderer, a browser's screenshot).

  raster_compare.py REFERENCE.png OTHER.png [--max-mean M] [--max-far F]

Each page is made gray (the mean of its colour samples) and laid over white
where it has alpha. The pages may differ in size by up to 2 pixels (the
renderers round a size in points differently); the common top-left part is
compared, each page first blurred over 3 x 3 pixels: a hairline is a
pixel wide in one renderer and a fraction of one in another, and lines a
pixel apart are antialiasing, not a fault. Measures: the mean absolute
difference of levels (0-255), and the share of pixels more than 64 levels
apart (a shape missing, moved or of another gray). Passes when the mean is at most M (default 3.0), the share at most
F (default 0.01), and the reference has ink: a blank page agrees with a
blank page. Prints the measures; exits 1 when it fails. The standard
library only.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_image import read_png  # noqa: E402

FAR = 64


def gray_over_white(image):
    width, height, channels, rows = image
    colour = channels - 1 if channels in (2, 4) else channels
    result = []
    for row in rows:
        levels = bytearray(width)
        for x in range(width):
            p = row[x * channels:(x + 1) * channels]
            level = (sum(p[:colour]) + colour // 2) // colour
            if colour != channels:
                a = p[-1]
                level = (level * a + 255 * (255 - a) + 127) // 255
            levels[x] = level
        result.append(bytes(levels))
    return width, height, result


def box_blur(rows, width, height):
    """Each level the mean over the 3 x 3 pixels around it (edges repeated)."""
    across = []
    for row in rows:
        padded = row[:1] + row + row[-1:]
        across.append([padded[x] + padded[x + 1] + padded[x + 2] for x in range(width)])
    result = []
    for y in range(height):
        up, here, down = across[max(y - 1, 0)], across[y], across[min(y + 1, height - 1)]
        result.append(bytes((up[x] + here[x] + down[x] + 4) // 9 for x in range(width)))
    return result


def compare(reference_path, other_path):
    """(mean difference, share far apart, share of ink in the reference)."""
    w1, h1, a = gray_over_white(read_png(reference_path))
    w2, h2, b = gray_over_white(read_png(other_path))
    if abs(w1 - w2) > 2 or abs(h1 - h2) > 2:
        raise ValueError(f"sizes differ: {w1}x{h1} and {w2}x{h2}")
    width, height = min(w1, w2), min(h1, h2)
    a = box_blur([r[:width] for r in a[:height]], width, height)
    b = box_blur([r[:width] for r in b[:height]], width, height)
    total = far = ink = 0
    for y in range(height):
        ra, rb = a[y], b[y]
        for x in range(width):
            d = abs(ra[x] - rb[x])
            total += d
            far += d > FAR
            ink += ra[x] < 128
    n = width * height
    return total / n, far / n, ink / n


def main(argv):
    paths, limits = [], {"--max-mean": 3.0, "--max-far": 0.01}
    args = iter(argv)
    for arg in args:
        if arg in limits:
            limits[arg] = float(next(args))
        else:
            paths.append(arg)
    if len(paths) != 2:
        print(__doc__.strip().splitlines()[3].strip(), file=sys.stderr)
        return 2
    try:
        mean, far, ink = compare(*paths)
    except (OSError, ValueError) as error:
        print(f"raster_compare: {error}", file=sys.stderr)
        return 1
    print(f"mean difference {mean:.3f}, far apart {far:.5f}, ink {ink:.5f}")
    ok = mean <= limits["--max-mean"] and far <= limits["--max-far"] and ink > 0
    if not ok:
        print(f"raster_compare: {paths[1]} does not agree with {paths[0]}", file=sys.stderr)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
