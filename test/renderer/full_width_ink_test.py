#!/usr/bin/env python3
"""Every single-byte character that -f draws has ink in snipt-render's PNG.

Usage: full_width_ink_test.py SNIPT SNIPTV SNIPT_RENDER

All printable ASCII, all half-width katakana and the kana joined with their
sound marks are set with -f, and the same document is set again with every
code turned into the ideographic space, a code without ink: the draws, and
so the patches, plates and tilts, are the same. Rendered by snipt-render,
each glyph's patch must differ between the two pages; an empty patch, a
code the fonts have no glyph for, would not.
"""
import os
import re
import subprocess
import sys
import tempfile

# The tests' helpers and the checkers of rendered pages.
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, *path) for path in (("..", "support"), ("..", "oracles"))]
from needs import need_program  # noqa: E402
from png_image import read_gray_png  # noqa: E402

DPI = 100
PAGE_HEIGHT = 841.89  # A4, in points

TEXT = (bytes(range(0x21, 0x7F)) + b"\n" + bytes(range(0xA1, 0xE0)) + b"\n" +
        b"\xb6\xde\xca\xdf\xb3\xde\xc4\xde\xce\xdf\n")


def glyphs_by_page(document):
    """For each page, (x, y, size, code) of every glyph, its centre in
    points."""
    pages, lines = [], document.split("\r\n")
    for at, line in enumerate(lines):
        if line.startswith("%%Page:"):
            pages.append([])
        elif line == "gs":
            x, y = (int(v) for v in lines[at + 1].split()[:2])
            scale = re.match(r"(\d+) \d+ scale$", lines[at + 4])
            code = re.search(r"<([0-9a-f]{4})>", "".join(lines[at:lines.index("gr", at)])).group(1)
            pages[-1].append((x, y, int(scale.group(1)) if scale else 10, code))
    return pages


def render(snipt_render, document, directory, name):
    path = os.path.join(directory, name + ".ps")
    with open(path, "w", newline="") as f:
        f.write(document)
    subprocess.run([snipt_render, "-r", str(DPI), "-o", os.path.join(directory, name + ".png"),
                    path], check=True)
    return os.path.join(directory, name + "-%d.png")


def without_ink(png_a, png_b, glyphs):
    """The glyphs whose patch is the same on both pages."""
    width, height, a = read_gray_png(png_a)
    _, _, b = read_gray_png(png_b)
    same = []
    for x, y, size, code in glyphs:
        # The patch less its ragged edge: marks such as ． and ＿ sit near it.
        cx, cy, r = x * DPI / 72, height - y * DPI / 72, size * DPI / 72 * 0.45
        differing = sum(1 for row in range(max(0, int(cy - r)), min(height, int(cy + r) + 1))
                        for col in range(max(0, int(cx - r)), min(width, int(cx + r) + 1))
                        if abs(a[row][col] - b[row][col]) > 32)
        if differing == 0:
            same.append(code)
    return same


def main():
    programs, snipt_render = sys.argv[1:3], sys.argv[3]
    need_program("gs", "ghostscript")
    failures = 0
    with tempfile.TemporaryDirectory() as directory:
        for program in programs:
            document = subprocess.run([program, "-f", "-w", "-s", "7"], input=TEXT,
                                      capture_output=True, check=True).stdout.decode("ascii")
            blank = re.sub(r"<[0-9a-f]{4}>", "<2121>", document)
            name = os.path.basename(program)
            drawn = render(snipt_render, document, directory, name)
            empty = render(snipt_render, blank, directory, name + "-blank")
            pages = glyphs_by_page(document)
            count = sum(len(p) for p in pages)
            if count != len(TEXT) - 3 - 5:  # three line feeds, five joined marks
                print(f"{name}: {count} glyphs drawn of {len(TEXT) - 8}")
                failures += 1
            for number, glyphs in enumerate(pages, 1):
                for code in without_ink(drawn % number, empty % number, glyphs):
                    print(f"{name}: page {number}: the glyph of code {code} has no ink")
                    failures += 1
            print(f"{name}: {count} glyphs on {len(pages)} pages checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
