#!/usr/bin/env python3
"""The transparent-page checker on small pages made here: its PNG reader
against every filter, and each fault it is there to find."""
import contextlib
import io
import os
import struct
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import png_alpha_check  # noqa: E402

COLOUR = {1: 0, 2: 4, 3: 2, 4: 6}


def write_png(path, rows, channels, filters=(0,)):
    """rows: lists of pixel tuples; each row filtered with the next filter."""
    width = len(rows[0])
    raw, previous = b"", bytes(width * channels)
    for y, row in enumerate(rows):
        line = bytes(v for pixel in row for v in pixel)
        kind = filters[y % len(filters)]
        out = bytearray()
        for i, v in enumerate(line):
            left = line[i - channels] if i >= channels else 0
            up, corner = previous[i], previous[i - channels] if i >= channels else 0
            guess = [0, left, up, (left + up) // 2, png_alpha_check.paeth(left, up, corner)][kind]
            out.append((v - guess) & 255)
        raw += bytes([kind]) + bytes(out)
        previous = line

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(
            ">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", width, len(rows), 8, COLOUR[channels], 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


# A 16 x 16 page: paper, a plate of gray 128 from 2 to 12, a black letter
# from 8 to 10 inside it, and one antialiased edge pixel at 13, 5.
def gray_page():
    rows = [[255] * 16 for _ in range(16)]
    for y in range(2, 13):
        for x in range(2, 13):
            rows[y][x] = 0 if 8 <= x <= 10 and 8 <= y <= 10 else 128
    rows[5][13] = 191
    return rows


def alpha_page(change=None):
    gray = gray_page()
    rows = [[(v, 0) if v == 255 else (v, 255) for v in row] for row in gray]
    rows[5][13] = (128, 128)  # half of the plate's gray over white: 191
    if change:
        change(rows)
    return rows


def run(directory, alpha_rows, channels=2, extra=()):
    gray_path, alpha_path = f"{directory}/g.png", f"{directory}/a.png"
    write_png(gray_path, [[(v,) for v in row] for row in gray_page()], 1)
    if channels == 4:
        alpha_rows = [[(v, v, v, a) for v, a in row] for row in alpha_rows]
    write_png(alpha_path, alpha_rows, channels, filters=(0, 1, 2, 3, 4))
    with contextlib.redirect_stdout(io.StringIO()) as out:
        status = png_alpha_check.main([gray_path, alpha_path, *extra])
    return status, out.getvalue()


def set_pixel(x, y, value):
    def change(rows):
        rows[y][x] = value
    return change


def shift_all(rows):
    for row in rows:
        for x, (v, a) in enumerate(row):
            if a == 255 and 0 < v < 255:
                row[x] = (v + 1, a)


CASES = [
    ("a right page, gray and alpha", alpha_page(), 2, (), 0, None),
    ("a right page, RGBA", alpha_page(), 4, (), 0, None),
    ("a corner not transparent", alpha_page(set_pixel(0, 0, (255, 255))), 2, (), 1,
     "pixels meant transparent"),
    ("an opaque pixel a level off", alpha_page(set_pixel(3, 3, (129, 255))), 2, (), 0, None),
    ("an opaque pixel two levels off", alpha_page(set_pixel(3, 3, (130, 255))), 2, (), 1,
     "opaque pixels of another level"),
    ("every plate pixel a level off", alpha_page(shift_all), 2, (), 1,
     "plate or letter pixels not opaque at the gray page's level"),
    ("an edge that blends wrong", alpha_page(set_pixel(13, 5, (128, 50))), 2, (), 1,
     "pixels that do not blend over white"),
    ("a letter not opaque", alpha_page(set_pixel(9, 9, (0, 250))), 2, (), 1,
     "plate or letter pixels not opaque at the gray page's level"),
    ("a point given as opaque", alpha_page(), 2, ("--opaque", "14,14"), 1, "pixels meant opaque"),
    ("a patch on the plate", alpha_page(), 2, ("--patches", "{doc}", "1", "72"), 0, None),
    ("a patch left transparent", alpha_page(), 2, ("--patches", "{doc}", "2", "72"), 1,
     "pixels meant opaque"),
]

# Page 1: a patch 6 points wide at 7, 7 from the top left, on the plate;
# page 2: one at 13, 13, tilted, on the paper. At 72 dpi a point is a pixel.
DOCUMENT = (b"%!PS-Adobe-3.0\r\n%%Page: 1 1\r\ngs\r\n7 834.8 tr\r\n0 rotate\r\n"
            b"np -3 -3 mv 3 -3 ln 3 3 ln -3 3 ln cp clip\r\ngr\r\n"
            b"%%Page: 2 2\r\ngs\r\n13 828.8 tr\r\n-2 rotate\r\n"
            b"np -2 -2 mv 2 -2 ln 2 2 ln -2 2 ln cp clip\r\ngr\r\n%%Trailer\r\n")


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as directory:
        rows = [[((x * 37 + y * 11) % 256, (x * y) % 256) for x in range(7)] for y in range(6)]
        write_png(f"{directory}/f.png", rows, 2, filters=(0, 1, 2, 3, 4, 4))
        decoded = png_alpha_check.read_png(f"{directory}/f.png")[3]
        if decoded != [bytes(v for p in row for v in p) for row in rows]:
            print("FAIL: the reader does not undo every filter")
            failures += 1
        with open(f"{directory}/doc.ps", "wb") as f:
            f.write(DOCUMENT)
        for name, alpha_rows, channels, extra, want, message in CASES:
            extra = [arg.replace("{doc}", f"{directory}/doc.ps") for arg in extra]
            status, out = run(directory, alpha_rows, channels, extra)
            if status != want or (message and message not in out):
                print(f"FAIL: {name}: status {status}, wanted {want}; {out.strip()}")
                failures += 1
    print("png_alpha_check self-test:", "failed" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
