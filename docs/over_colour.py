#!/usr/bin/env python3
"""Lays a PNG with alpha over a coloured background, a gradient from top
to bottom, and writes the result as an RGB PNG: the picture of a
transparent page that the README shows.

  over_colour.py IN.png OUT.png TOP BOTTOM

IN.png is 8-bit RGBA or gray with alpha, not interlaced; TOP and BOTTOM
are colours as RRGGBB. The same input gives the same bytes. The standard
library only.
"""
import os
import struct
import sys
import zlib

# The tests' PNG reader, in test/oracles/ of the source tree.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "test", "oracles"))
from png_image import read_png  # noqa: E402


def colour(text):
    value = int(text, 16)
    return value >> 16, value >> 8 & 255, value & 255


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip().splitlines()[3].strip(), file=sys.stderr)
        return 2
    width, height, bpp, rows = read_png(argv[0])
    if bpp not in (2, 4):
        raise ValueError(f"{argv[0]}: not a PNG with alpha")
    top, bottom = colour(argv[2]), colour(argv[3])
    out = bytearray()
    for y, row in enumerate(rows):
        t = y / max(height - 1, 1)
        back = [round(a + (b - a) * t) for a, b in zip(top, bottom)]
        out.append(0)
        for x in range(width):
            pixel = row[x * bpp:(x + 1) * bpp]
            alpha, ink = pixel[-1], pixel[:-1] * (3 if bpp == 2 else 1)
            out.extend((c * alpha + b * (255 - alpha) + 127) // 255 for c, b in zip(ink, back))
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(bytes(out), 9)) + chunk(b"IEND", b""))
    with open(argv[1], "wb") as f:
        f.write(png)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
