"""Which glyph of a font draws a JIS X 0208 code, in the H or V encoding.

The model of the fonts snipt's documents ask for, from the font and Adobe's
CMaps alone:
- the code's CID in the H or V CMap, and the glyph the font names after that
  CID (ajNNN), where it names its glyphs so; else the glyph of the code's
  character (JIS X 0208) in the font's cmap, in its full-width form (GSUB
  feature fwid) where it has one;
- in the -V fonts, that glyph's vertical form (features vert, vrt2) where the
  font has one, save for the quotes ‘ ’ “ ” (drawn turned).
The glyph-set tests check snipt-render's glyphs against it, and the web
page's glyph data is made with it.
"""

import os
import re

from fontTools.ttLib import TTFont

# The four fonts of a document, as font name and CMap.
FONTS = [("Ryumin-Light", "H"), ("Ryumin-Light", "V"),
         ("GothicBBB-Medium", "H"), ("GothicBBB-Medium", "V")]
CMAP_DIR = "/usr/share/poppler/cMap/Adobe-Japan1"
# Codes whose CID Adobe-Japan1 gives another character first, in the
# directions where it does: the full-width ¢ £ ¬, and for the vertical …
# and ‥ the vertical ellipsis ⋮ and the presentation form ︰. A font that names no glyph after a CID is
# read by way of that character where its cmap has it.
FIRST_CHARACTERS = {0x2171: ("HV", "\uffe0"), 0x2172: ("HV", "\uffe1"),
                    0x224C: ("HV", "\uffe2"), 0x2144: ("V", "\u22ee"),
                    0x2145: ("V", "\ufe30")}
# The quotes ‘ ’ “ ”, which columns draw from their horizontal glyphs,
# turned, whatever vertical forms the font has.
QUOTES = {0x2146, 0x2147, 0x2148, 0x2149}

def all_codes():
    return [row << 8 | cell for row in range(0x21, 0x7F) for cell in range(0x21, 0x7F)]


def jis_character(code):
    """The character of a JIS X 0208 code, or None where it has none."""
    try:
        return bytes([code >> 8 | 0x80, code & 0xFF | 0x80]).decode("euc_jp")
    except UnicodeDecodeError:
        return None


def read_cmap(name):
    """JIS code -> CID of Adobe's CMap NAME, with the CMap it uses."""
    with open(os.path.join(CMAP_DIR, name), encoding="latin-1") as f:
        text = f.read()
    cids = {}
    used = re.search(r"/(\S+) usecmap", text)
    if used:
        cids.update(read_cmap(used.group(1)))
    for block in re.findall(r"begincidrange(.*?)endcidrange", text, re.S):
        for first, last, cid in re.findall(r"<(\w+)>\s*<(\w+)>\s*(\d+)", block):
            for code in range(int(first, 16), int(last, 16) + 1):
                cids[code] = int(cid) + code - int(first, 16)
    for block in re.findall(r"begincidchar(.*?)endcidchar", text, re.S):
        for code, cid in re.findall(r"<(\w+)>\s*(\d+)", block):
            cids[int(code, 16)] = int(cid)
    return cids


def font_paths(cidfmap):
    """CIDFont name -> font file, from the font map."""
    with open(cidfmap, encoding="utf-8") as f:
        text = f.read()
    return {name: path for name, path in
            re.findall(r"^/(\S+)\s*<<.*?/Path\s*\(([^)]*)\)", text, re.S | re.M)}


def single_substitutions(font, tags):
    """Glyph name -> glyph name: the first single substitution of a feature in TAGS."""
    forms = {}
    if "GSUB" not in font:
        return forms
    table = font["GSUB"].table
    lookups = sorted({index for record in table.FeatureList.FeatureRecord
                      if record.FeatureTag in tags
                      for index in record.Feature.LookupListIndex})
    for index in lookups:
        lookup = table.LookupList.Lookup[index]
        for subtable in lookup.SubTable:
            if lookup.LookupType == 7:
                subtable = subtable.ExtSubTable
            for source, target in getattr(subtable, "mapping", {}).items():
                forms.setdefault(source, target)
    return forms


class Font:
    """One font file and the glyph it has for each code in one direction."""

    def __init__(self, path):
        self.tt = TTFont(path)
        self.glyf = self.tt["glyf"]
        self.names = set(self.tt.getGlyphOrder())
        self.cmap = self.tt.getBestCmap()
        self.fwid = single_substitutions(self.tt, {"fwid"})
        self.vert = single_substitutions(self.tt, {"vert", "vrt2"})
        self.named = any(re.fullmatch(r"aj\d+", n) for n in self.names)

    def by_character(self, character):
        glyph = self.cmap.get(ord(character))
        return self.fwid.get(glyph, glyph) if glyph else None

    def glyph(self, code, cid, direction):
        """The glyph the code must be drawn with, or None for an empty patch."""
        if cid is None:
            return None
        name = "aj%d" % cid
        if not self.named or name not in self.names:
            character = jis_character(code)
            directions, first = FIRST_CHARACTERS.get(code, ("", None))
            if not self.named and direction in directions and ord(first) in self.cmap:
                character = first
            name = self.by_character(character) if character else None
            if name is None:
                return None
        if direction == "V" and code not in QUOTES:
            return self.vert.get(name, name)
        return name
