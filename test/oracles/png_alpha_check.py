#!/usr/bin/env python3
"""Checks a transparent PNG page against the gray PNG of the same page:
paper transparent, everything drawn opaque with the gray page's levels.

  png_alpha_check.py GRAY.png ALPHA.png [--transparent X,Y]... [--opaque X,Y]...
                     [--patches DOCUMENT PAGE DPI]

GRAY.png is 8-bit gray; ALPHA.png is 8-bit gray with alpha or RGBA. It
passes when
  - every pixel is gray (where alpha is partial, its samples within 2),
  - every opaque pixel (alpha 255) has the gray page's level within 1:
    Ghostscript's antialiasing with alpha rounds an edge's level here and
    there the other way,
  - every pixel laid over white gives the gray page's level within 4 (so
    edges with partial alpha blend as the gray page's do),
  - the four corners (paper) have alpha 0, and there are pixels inside a
    plate (a gray level between black and white over 5 x 5 pixels) and on
    a letter (black over 3 x 3), every one of them opaque and of the gray
    page's level exactly,
  - the pixels given with --transparent have alpha 0, those given with
    --opaque alpha 255 (x from the left, y from the top, from 0),
  - with --patches, every patch of page PAGE (from 1) of the portrait A4
    DOCUMENT rendered at DPI is opaque at its centre and 70 % of the way
    from there to each corner: a white patch is white paper laid on the
    page, though on the gray page it looks like the paper around it.
Prints one line of counts; on failure a line for each kind of fault, with
the first pixel at fault, and exits 1. The standard library only.
"""
import math
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_image import paeth, read_png  # noqa: E402,F401


def gray_and_alpha(image):
    """Rows of (level, alpha, spread): the mean of the colour samples, and how
    far apart they are (0 for gray)."""
    width, _, channels, rows = image
    if channels not in (2, 4):
        raise ValueError("the transparent page has no alpha channel")
    result = []
    for row in rows:
        pixels = []
        for x in range(width):
            p = row[x * channels:(x + 1) * channels]
            colour = p[:-1]
            pixels.append(((sum(colour) + len(colour) // 2) // len(colour), p[-1],
                           max(colour) - min(colour)))
        result.append(pixels)
    return result


def plate_pixels(levels, reach, wanted):
    """The pixels whose level is wanted and the same over the square of
    `reach` pixels around them."""
    found = []
    for y in range(reach, len(levels) - reach):
        row = levels[y]
        for x in range(reach, len(row) - reach):
            v = row[x]
            if wanted(v) and all(levels[y + dy][x - reach:x + reach + 1] == bytes([v]) * (2 * reach + 1)
                                 for dy in range(-reach, reach + 1)):
                found.append((x, y))
    return found


NUMBER = r"(-?[0-9.]+)"
PATCH = re.compile(
    (r"{0} {0} tr\r?\n{0} rotate\r?\nnp {0} {0} mv {0} {0} ln {0} {0} ln {0} {0} ln cp clip"
     ).format(NUMBER).encode())
A4_HEIGHT = 297 / 25.4 * 72


def patch_points(document, page, dpi):
    """Pixels inside each patch of the page: (x, y) from the top left."""
    with open(document, "rb") as f:
        pages = re.split(rb"^%%Page:", f.read(), flags=re.M)
    if not 0 < page < len(pages):
        raise ValueError(f"{document}: no page {page}")
    if b"landscape" in pages[page]:
        raise ValueError(f"{document}: page {page} is landscape")
    points = []
    for match in PATCH.finditer(pages[page]):
        x0, y0, angle, *corners = (float(v) for v in match.groups())
        cos, sin = math.cos(math.radians(angle)), math.sin(math.radians(angle))
        centre = (sum(corners[0::2]) / 4, sum(corners[1::2]) / 4)
        inside = [centre] + [(centre[0] + 0.7 * (cx - centre[0]), centre[1] + 0.7 * (cy - centre[1]))
                             for cx, cy in zip(corners[0::2], corners[1::2])]
        for px, py in inside:
            x = x0 + px * cos - py * sin
            y = y0 + px * sin + py * cos
            points.append((int(x * dpi / 72), int((A4_HEIGHT - y) * dpi / 72)))
    return points


def point(text):
    x, y = text.split(",")
    return int(x), int(y)


def check(gray_path, alpha_path, transparent, opaque):
    gray, alpha = read_png(gray_path), read_png(alpha_path)
    if gray[2] != 1:
        raise ValueError(f"{gray_path}: not a gray PNG")
    if gray[:2] != alpha[:2]:
        raise ValueError(f"sizes differ: {gray[:2]} and {alpha[:2]}")
    width, height = gray[:2]
    pixels = gray_and_alpha(alpha)
    faults = {}
    counts = {"transparent": 0, "opaque": 0, "partial": 0, "opaque off by 1": 0}
    exact = []

    def fault(kind, x, y, detail):
        faults.setdefault(kind, [0, f"{x},{y} {detail}"])[0] += 1

    for y in range(height):
        levels = gray[3][y]
        for x in range(width):
            level, a, spread = pixels[y][x]
            want = levels[x]
            # Partial alpha is stored unpremultiplied, rounded a sample at a time.
            if spread > (0 if a == 255 else 2):
                fault("pixels not gray", x, y, f"colour samples {spread} apart, alpha {a}")
            counts["transparent" if a == 0 else "opaque" if a == 255 else "partial"] += 1
            if a == 255 and abs(level - want) == 1:
                counts["opaque off by 1"] += 1
            elif a == 255 and level != want:
                fault("opaque pixels of another level", x, y, f"level {level}, gray page {want}")
            over_white = (level * a + 255 * (255 - a) + 127) // 255
            if abs(over_white - want) > 4:
                fault("pixels that do not blend over white to the gray page", x, y,
                      f"level {level} alpha {a} gives {over_white}, gray page {want}")
    corners = [(0, 0), (width - 1, 0), (0, height - 1), (width - 1, height - 1)]
    for kind, found in (("plate", plate_pixels(gray[3], 2, lambda v: 0 < v < 255)),
                        ("letter", plate_pixels(gray[3], 1, lambda v: v == 0))):
        counts[kind] = len(found)
        if not found:
            fault(f"pages without a {kind}", 0, 0, "")
        exact.extend(found)
    transparent = transparent + corners
    for x, y in exact:
        if pixels[y][x][:2] != (gray[3][y][x], 255):
            fault("plate or letter pixels not opaque at the gray page's level", x, y,
                  f"level {pixels[y][x][0]} alpha {pixels[y][x][1]}, gray page {gray[3][y][x]}")
    for x, y in transparent:
        if not (0 <= x < width and 0 <= y < height):
            raise ValueError(f"{x},{y} is off the page")
        if pixels[y][x][1] != 0:
            fault("pixels meant transparent", x, y, f"alpha {pixels[y][x][1]}")
    # A patch may lie off the page, where a line runs past its edge.
    opaque = [(x, y) for x, y in opaque if 0 <= x < width and 0 <= y < height]
    counts["opaque points"] = len(opaque)
    for x, y in opaque:
        if pixels[y][x][1] != 255:
            fault("pixels meant opaque", x, y, f"alpha {pixels[y][x][1]}")
    print(" ".join(f"{k} {v}" for k, v in counts.items()))
    for kind, (n, first) in faults.items():
        print(f"{alpha_path}: {n} {kind}, the first at {first}")
    return not faults


def main(argv):
    paths, transparent, opaque = [], [], []
    args = iter(argv)
    for arg in args:
        if arg == "--transparent":
            transparent.append(point(next(args)))
        elif arg == "--opaque":
            opaque.append(point(next(args)))
        elif arg == "--patches":
            document, page, dpi = next(args), int(next(args)), int(next(args))
            try:
                opaque.extend(patch_points(document, page, dpi))
            except (OSError, ValueError) as error:
                print(f"png_alpha_check: {error}", file=sys.stderr)
                return 1
        else:
            paths.append(arg)
    if len(paths) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    try:
        return 0 if check(paths[0], paths[1], transparent, opaque) else 1
    except (OSError, ValueError) as error:
        print(f"png_alpha_check: {error}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
