#!/usr/bin/python3
"""How much of its letter a small cut-out of snipt keeps.

Usage: small_patch_ink.py BUILD_DIR

Sets 、。」＿ and the first kanji of every tenth row and cell of JIS level 1
with BUILD_DIR's snipt (seeds 1 to 12), cuts every small glyph's fragment out
of the documents, and draws each alone at 600 dpi with Ghostscript and
BUILD_DIR's fonts, once as it is and once without its patch's clip; the ink
of the first over that of the second is what the patch keeps. Prints, for
each of the four and for the median kanji, the mean share kept over its
small patches.
"""

import os
import re
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "test", "oracles"))
from png_image import read_gray_png  # noqa: E402

MARKS = "、。」＿"
KANJI = [bytes([row | 0x80, cell | 0x80]).decode("euc_jp")
         for row in range(0x30, 0x50, 2) for cell in range(0x21, 0x7F, 10)]
DPI = 600
SIDE = 20  # points: the page, about the patch's centre


def small_fragments(build, text, seed):
    """(character, fragment) of every small glyph of snipt's document."""
    document = subprocess.run([os.path.join(build, "snipt"), "-s", str(seed)],
                              input=text.encode("cp932"), capture_output=True,
                              check=True).stdout.decode("ascii")
    fragments = re.findall(r"gs\r\n-?\d+ -?\d+ tr\r\n(-?\d+ rotate\r\n.*?)gr\r\n", document, re.S)
    characters = [c for c in text if c != "\n"]
    return [(c, f) for c, f in zip(characters, fragments) if " 10 sf" in f]


def ink(share, fragment, work):
    page = os.path.join(work, "patch.ps")
    with open(page, "w") as f:
        f.write("/mv { moveto } def /s /show load def /np /newpath load def /ln /lineto load def\n"
                "/cp /closepath load def /sf { exch findfont exch scalefont setfont } def\n"
                "%d %d translate\n%sshowpage\n" % (SIDE // 2, SIDE // 2, fragment.replace("\r", "")))
    png = os.path.join(work, "patch.png")
    subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-I" + share, "-sDEVICE=pnggray",
                    "-r%d" % DPI, "-g%dx%d" % (SIDE * DPI // 72, SIDE * DPI // 72),
                    "-dTextAlphaBits=4", "-dGridFitTT=0", "-sOutputFile=" + png,
                    os.path.join(share, "prelude.ps"), page], check=True)
    return sum(255 - v for row in read_gray_png(png)[2] for v in row)


def main():
    build = sys.argv[1]
    share = os.path.join(build, "share", "snipt")
    text = MARKS + "".join(KANJI) + "\n"
    kept = {}
    with tempfile.TemporaryDirectory() as work:
        for seed in range(1, 13):
            for character, fragment in small_fragments(build, text, seed):
                whole = ink(share, fragment.replace(" cp clip", " cp np"), work)
                if whole:
                    kept.setdefault(character, []).append(ink(share, fragment, work) / whole)
    for character in MARKS:
        print("%s %.1f %%" % (character, 100 * statistics.mean(kept.get(character, [0]))))
    means = sorted(statistics.mean(v) for c, v in kept.items() if c in KANJI)
    print("median kanji %.1f %% (of %d)" % (100 * statistics.median(means), len(means)))


if __name__ == "__main__":
    main()
