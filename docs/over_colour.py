#!/usr/bin/env python3
"""Lays a PNG with alpha over a coloured background, a gradient from top
to bottom, and writes the result as an RGB PNG: the picture of a
transparent page that the README shows.

  over_colour.py IN.png OUT.png TOP BOTTOM

IN.png is 8-bit RGBA or gray with alpha, not interlaced; TOP and BOTTOM
are colours as RRGGBB. The same input gives the same bytes. The standard
library only.
"""
import struct
import sys
import zlib

CHANNELS = {4: 2, 6: 4}


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    """(width, height, channels, rows), rows of bytes without filters."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    at, header, idat = 8, None, []
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in CHANNELS or interlace:
        raise ValueError(f"{path}: not an 8-bit, non-interlaced PNG with alpha")
    bpp = CHANNELS[colour]
    raw, stride = zlib.decompress(b"".join(idat)), width * bpp
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            corner = previous[i - bpp] if i >= bpp else 0
            line[i] = (line[i] + (0, left, previous[i], (left + previous[i]) // 2,
                                  paeth(left, previous[i], corner))[kind]) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, bpp, rows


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
