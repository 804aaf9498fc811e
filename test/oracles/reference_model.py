#!/usr/bin/env python3
"""Reference model of snipt's PostScript output, written in plain Python.

render(data, seed, vertical, portrait, paper, full_width) returns the exact
bytes that snipt (vertical=0) or sniptv (vertical=1) writes for the Shift-JIS
input `data` when its generator is seeded with `seed` instead of the clock,
on the paper of that name (-p), with -f when full_width is 1.

Command line:
    python3 test/oracles/reference_model.py --seed N --vertical 0|1 --portrait 0|1 \
        [--paper NAME] [--full-width 0|1] < in > out
"""

import argparse
import sys
import unicodedata

PROLOG = (
    "%!PS-Adobe-3.0",
    "%%Title: (stdin)",
    "%%Creator: snipt",
    "%%Pages: (atend)",
    "%%EndComments",
    "%%BeginProcSet",
    "/bd { bind def } bind def",
    "/ld { load def } bd",
    "/c  /copy ld",
    "/e  /exch ld",
    "/p  /pop ld",
    "/s  /show ld",
    "/lw /setlinewidth ld",
    "/sg /setgray ld",
    "/st /stroke ld",
    "/np /newpath ld",
    "/cp /closepath ld",
    "/crp /currentpoint ld",
    "/chp /charpath ld",
    "/ro /rotate ld",
    "/tr /translate ld",
    "/gs /gsave ld",
    "/gr /grestore ld",
    "/ej /showpage ld",
    "/mm { 72 mul 25.4 div } bd",
    "/cm { 72 mul 2.54 div } bd",
    "/mv { transform round exch round exch itransform moveto } bd",
    "/ln { transform round exch round exch itransform lineto } bd",
    "/rm { exch crp 4 1 roll add 3 1 roll add mv } bd",
    "/rl { exch crp 4 1 roll add 3 1 roll add ln } bd",
    "/sf { exch findfont exch scalefont setfont } bd",
    "/mf { exch findfont exch makefont setfont } bd",
    "/box { np 4 c p p mv 4 c p e ln p 2 c ln e p e p ln cp } bd",
    "/line { np 4 c p p mv ln p p } bd",
    "/paperwidth 210 mm def",
    "/paperheight 297 mm def",
    "/landscape { 90 ro 0 paperwidth neg tr } bd",
    "%%EndProcSet",
)

# Style variants of a large glyph. "{p}" is the start point, "{x}" the code.
STYLES = (
    (
        "clippath 0.5 sg fill",
        "{p} mv",
        "0 sg 0.05 lw <{x}> true chp st",
        "{p} mv",
        "1 sg <{x}> s",
    ),
    (
        "{p} mv",
        "0.3 sg 0.15 lw <{x}> true chp st",
        "{p} mv",
        "-.04 .04 rm",
        "0 sg 0.08 lw <{x}> true chp st",
        "{p} mv",
        "-.04 .04 rm",
        "1 sg <{x}> s",
    ),
    (
        "clippath 0.8 sg fill",
        "2 -1.8 mv 0 -1.8 2 0 180 arc 0.05 lw 0 sg st",
        "2 -1.8 mv 0 -1.8 2 0 180 arc 0.03 lw 0 sg st",
        "1.6 -1.8 mv 0 -1.8 1.6 0 180 arc 0.05 lw 0 sg st",
        "1.6 -1.8 mv 0 -1.8 1.6 0 180 arc 0.03 lw 0 sg st",
        "{p} mv",
        "0 sg 0.05 lw <{x}> true chp st",
        "{p} mv",
        "1 sg <{x}> s",
    ),
    (
        "{p} mv",
        "0 sg 0.02 lw <{x}> true chp st",
        "{p} mv",
        "0 sg <{x}> s",
    ),
    (
        "{p} mv",
        "0 sg 0.03 lw <{x}> true chp st",
        "{p} mv",
        "1 sg <{x}> s",
    ),
    (
        ".08 lw",
        "-.6 .02 .6 {{",
        "dup np -.6 mv 0 1.2 rl .6 add 1.2 div sg st",
        "}} for",
        "{p} mv",
        "0 sg 0.05 lw <{x}> true chp st",
        "{p} mv",
        "1 sg <{x}> s",
    ),
    (
        "{p} mv 0 sg <{x}> s",
        "{p} mv 0 sg 0.05 lw <{x}> true chp st",
        "{p} mv 1 sg 0.03 lw <{x}> true chp st",
        "{p} mv 0 sg 0.01 lw <{x}> true chp st",
        "{p} mv 0 sg <{x}> s",
    ),
    (
        "0 sg .08 lw",
        "-.6 .02 .6 {{",
        "np -.6 mv 0 1.2 rl st",
        "}} for",
        "{p} mv",
        "0 sg 0.05 lw <{x}> true chp st",
        "{p} mv",
        "1 sg <{x}> s",
    ),
)

LINE_PITCH = 90

# name: (media name, paperwidth, paperheight, width and height in points)
PAPERS = {
    "a3": ("A3", "297 mm", "420 mm", 297 * 72 / 25.4, 420 * 72 / 25.4),
    "a4": ("A4", "210 mm", "297 mm", 210 * 72 / 25.4, 297 * 72 / 25.4),
    "a5": ("A5", "148 mm", "210 mm", 148 * 72 / 25.4, 210 * 72 / 25.4),
    "b4": ("B4", "257 mm", "364 mm", 257 * 72 / 25.4, 364 * 72 / 25.4),
    "b5": ("B5", "182 mm", "257 mm", 182 * 72 / 25.4, 257 * 72 / 25.4),
    "letter": ("Letter", "612", "792", 612, 792),
    "legal": ("Legal", "612", "1008", 612, 1008),
}

# With -f: JIS X 0208 has no full-width ' and ", and NFKC turns the
# half-width sound marks into combining ones; these stand in.
FULL_WIDTH_STAND_INS = {0x27: "\u2019", 0x22: "\u201d", 0xDE: "\u309b", 0xDF: "\u309c"}
SPACE_WIDTH = 17


def tdiv(a, b):
    """Integer division truncating toward zero, as every halving of a
    negative coordinate in a document does."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


class Rand15:
    """The LCG behind every random choice: 15-bit draws from a 32-bit state."""

    def __init__(self, seed=1):
        self.state = seed & 0xFFFF

    def draw(self):
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        return (self.state >> 16) & 0x7FFF

    def mod(self, n):
        return self.draw() % n


def is_lead_byte(ch):
    return 1 if (0x80 <= ch <= 0x9F or ch >= 0xE0) else 0


def sjis_to_jis(lead, trail):
    hi = lead - 0x71 if lead <= 0x9F else lead - 0xB1
    hi = (2 * hi + 1) & 0xFFFF
    lo = trail
    if lo > 0x7F:
        lo -= 1
    if lo >= 0x9E:
        lo -= 0x7D
        hi += 1
    else:
        lo -= 0x1F
    return ((hi & 0xFF) * 256 + lo) & 0xFFFF


def split_lines(data):
    """Cut the raw input into lines: the first Ctrl-Z ends the input, LF
    ends a line, and bytes after the last LF form one more line."""
    cut = data.find(b"\x1a")
    if cut >= 0:
        data = data[:cut]
    if not data:
        return []
    lines = data.split(b"\n")
    last = lines.pop()  # bytes after the final LF (no line end of their own)
    # CR LF is one line end; a CR anywhere else stays in the line.
    lines = [ln[:-1] if ln.endswith(b"\r") else ln for ln in lines]
    if last:
        lines.append(last)
    return lines


def jis_of(character):
    """The JIS X 0208 code of one character by Python's CP932 table, or None."""
    try:
        pair = character.encode("cp932")
    except UnicodeEncodeError:
        return None
    return sjis_to_jis(pair[0], pair[1]) if len(pair) == 2 else None


def full_width_code(byte):
    """The code -f draws a printable ASCII or half-width kana byte as."""
    if byte in FULL_WIDTH_STAND_INS:
        return jis_of(FULL_WIDTH_STAND_INS[byte])
    if 0x21 <= byte <= 0x7E:
        return jis_of(chr(0xFF00 + byte - 0x20))
    if 0xA1 <= byte <= 0xDF:
        return jis_of(unicodedata.normalize("NFKC", bytes([byte]).decode("cp932")))
    return None


def joined_code(kana, mark):
    """The one character a half-width kana and a sound mark make, or None."""
    if mark not in (0xDE, 0xDF):
        return None
    joined = unicodedata.normalize("NFKC", bytes([kana, mark]).decode("cp932"))
    return jis_of(joined) if len(joined) == 1 else None


class Snipt:
    def __init__(self, seed, vertical, portrait, paper="a4", full_width=0):
        self.rng = Rand15(seed)
        self.vertical = vertical
        self.portrait = portrait
        self.paper = paper
        self.full_width = full_width
        self.held_kana = None  # -f: a half-width kana waiting for a sound mark
        self.out = []
        self.page_number = 0
        self.line_on_page = 0
        self.origin_x = self.origin_y = 0
        self.pen_x = self.pen_y = 0
        # On A4 horizontal pages hold seven lines (y = 680 to 140), vertical
        # pages six columns (x = 480 to 30); turned, six lines (y = 500 to
        # 50) and eight columns (x = 727 to 97). Other paper keeps the
        # distances from the top corner and from the near edge.
        _, _, _, w, h = PAPERS[paper]
        if not portrait:
            w, h = h, w
        top = int(h + 0.5)
        if not vertical:
            self.origin = (70, top - 162) if portrait else (30, top - 95)
            first, near = self.origin[1], (140 if portrait else 50)
        else:
            self.origin = (int(w + 0.5) - 115, top - (142 if portrait else 95))
            first, near = self.origin[0], 30
        self.last_line = (first - near) // LINE_PITCH

    def w(self, text):
        self.out.append(text + "\n")

    # -- document and pages --------------------------------------------
    def begin_page(self):
        self.line_on_page = 1
        self.page_number += 1
        self.w("%%%%Page: ? %d" % self.page_number)
        if not self.portrait:
            self.w("landscape")
        self.origin_x, self.origin_y = self.origin
        self.pen_x, self.pen_y = self.origin

    def next_line(self):
        done = self.line_on_page
        self.line_on_page += 1
        if done > self.last_line:
            self.w("showpage")
            self.begin_page()
            return
        if not self.vertical:
            self.pen_x = self.origin_x
            self.pen_y -= LINE_PITCH
        else:
            self.pen_x -= LINE_PITCH
            self.pen_y = self.origin_y

    def run(self, data):
        media, width, height, w, h = PAPERS[self.paper]
        for line in PROLOG:
            if line == "%%EndComments":
                if self.paper != "a4":
                    self.w("%%%%DocumentMedia: %s %d %d 0 () ()"
                           % (media, int(w + 0.5), int(h + 0.5)))
                if not self.portrait:
                    self.w("%%Orientation: Landscape")
            if line.startswith("/paperwidth"):
                line = "/paperwidth %s def" % width
            if line.startswith("/paperheight"):
                line = "/paperheight %s def" % height
            self.w(line)
        self.begin_page()
        for line in split_lines(data):
            self.render_line(line)
            self.next_line()
        self.w("showpage")
        self.w("%%Trailer")
        self.w("%%%%Pages: %d" % self.page_number)
        self.w("%%EOF")
        return "".join(self.out).replace("\n", "\r\n").encode("ascii")

    # -- one line ------------------------------------------------------
    def render_line(self, line):
        nul = line.find(b"\x00")
        if nul >= 0:
            line = line[:nul]
        self.w("save")
        self.held_kana = None
        i, n = 0, len(line)
        while i < n:
            c1 = line[i]
            c2 = line[i + 1] if i + 1 < n else 0
            if is_lead_byte(c1):
                if c2 != 0:
                    i += 1
                self.place_held_kana()
                self.place_glyph(sjis_to_jis(c1, c2))
            elif self.full_width:
                self.single_byte(c1)
            else:
                self.w("(ANK:0x%02x) p" % c1)
            i += 1
        self.place_held_kana()
        self.w("restore")

    # -- a single byte with -f -------------------------------------------
    def place_held_kana(self):
        if self.held_kana is not None:
            self.place_glyph(full_width_code(self.held_kana))
            self.held_kana = None

    def single_byte(self, c):
        # Every kana waits for a sound mark that may join it.
        if self.held_kana is not None:
            joined = joined_code(self.held_kana, c)
            if joined is not None:
                self.held_kana = None
                self.place_glyph(joined)
                return
            self.place_held_kana()
        code = full_width_code(c)
        if 0xA1 <= c <= 0xDF:
            self.held_kana = c
        elif code is not None:
            self.place_glyph(code)
        elif c in (0x20, 0x09):
            step = SPACE_WIDTH * (4 if c == 0x09 else 1)
            if not self.vertical:
                self.pen_x += step
            else:
                self.pen_y -= step
        else:
            self.w("(ANK:0x%02x) p" % c)

    # -- one glyph -----------------------------------------------------
    def place_glyph(self, code):
        rng = self.rng
        r = rng.mod(7)
        size = 10 * r if 10 * r >= 30 else 10
        self.w("gs")
        if not self.vertical:
            a = rng.mod(6)
            b = rng.mod(4)
            x = self.pen_x + size // 2 + b
            y = self.pen_y + a - 3
        else:
            a = rng.mod(4)
            b = rng.mod(6)
            x = self.pen_x + b - 3
            y = self.pen_y - a - size // 2
        self.w("%d %d tr" % (x, y))
        self.w("%d rotate" % (rng.mod(8) - 4))
        self.emit_clip_patch(size)
        self.draw_glyph(code, size)
        self.w("gr")
        self.w("")
        step = rng.mod(10) + size // 3 + size
        if not self.vertical:
            self.pen_x += step
        else:
            self.pen_y -= step

    def emit_clip_patch(self, s):
        d = s // 10
        o = d // 2
        r = [self.rng.mod(d) for _ in range(8)]  # r[0] is r1

        def out(v):
            return tdiv(o - v - s, 2)

        def inn(v):
            return tdiv(v - o + s, 2)

        self.w(
            "np %d %d mv %d %d ln %d %d ln %d %d ln cp clip"
            % (
                out(r[1]), out(r[0]),
                inn(r[7]), out(r[6]),
                inn(r[5]), inn(r[4]),
                out(r[3]), inn(r[2]),
            )
        )

    def draw_glyph(self, code, s):
        enc = "V" if self.vertical else "H"
        hexcode = "%x" % code
        if s < 20:
            if not self.vertical:
                # The em box, 0.12 em of it below the baseline, centred.
                self.w("%d %g mv" % (tdiv(-s, 2), -s / 2 + 0.12 * s))
            else:
                self.w("%d %d mv" % (0, s // 2))
            self.w("/Ryumin-Light-%s %d sf" % (enc, s))
            self.w("<%s> s" % hexcode)
            return
        self.w("%d %d scale" % (s, s))
        self.w("/GothicBBB-Medium-%s .8 sf" % enc)
        self.w("clippath 0.3 sg 0 lw st")
        start = "0 .4" if self.vertical else "-.4 -.3"
        for line in STYLES[self.rng.mod(8)]:
            self.w(line.format(p=start, x=hexcode))


def render(data: bytes, seed: int, vertical: int, portrait: int, paper: str = "a4",
           full_width: int = 0) -> bytes:
    return Snipt(seed, vertical, portrait, paper, full_width).run(data)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--seed", type=int, required=True)
    ap.add_argument("--vertical", type=int, choices=(0, 1), default=0)
    ap.add_argument("--portrait", type=int, choices=(0, 1), default=1)
    ap.add_argument("--paper", choices=sorted(PAPERS), default="a4")
    ap.add_argument("--full-width", type=int, choices=(0, 1), default=0)
    args = ap.parse_args(argv)
    data = sys.stdin.buffer.read()
    sys.stdout.buffer.write(render(data, args.seed, args.vertical, args.portrait, args.paper,
                                   args.full_width))
    sys.stdout.buffer.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
