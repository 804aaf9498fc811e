// The letters' outlines, loaded a piece at a time as pages need them, from
// the glyph data made at build time from the IPAex fonts.

// The piece of a code (four hex digits), as make_glyphs.py makes them: the
// punctuation and kana of rows 1, 4 and 5 together, any other row in
// pieces of sixteen cells.
const KANA_ROWS = ["21", "24", "25"];
const piece_of = (code) =>
  KANA_ROWS.includes(code.slice(0, 2)) ? "kana" : `${code.slice(0, 2)}-${(parseInt(code.slice(2), 16) - 0x21) >> 4}`;

export class GlyphStore {
  // base: the URL of the glyphs/ folder, ending in "/".
  constructor(base, fetch_json = (url) => fetch(url).then((r) => {
    if (!r.ok) throw new Error(`${url}: ${r.status}`);
    return r.json();
  })) {
    this.base = base;
    this.fetch_json = fetch_json;
    this.pieces = new Map(); // "family-direction-RR-K" -> promise of { code: path }
    this.loaded = new Map();
    this.index = null;
  }

  async load_index() {
    if (!this.index) this.index = this.fetch_json(this.base + "index.json");
    return this.index;
  }

  // Loads the pieces of the keys ("family-direction-code") not loaded yet.
  async load(keys) {
    const index = await this.load_index();
    const wanted = new Set();
    for (const key of keys) {
      const [family, direction, code] = key.split("-");
      const piece = piece_of(code);
      for (const d of direction === "V" ? ["H", "V"] : ["H"]) {
        if ((index.pieces[`${family}-${d}`] || []).includes(piece)) wanted.add(`${family}-${d}-${piece}`);
      }
    }
    await Promise.all([...wanted].map((name) => {
      if (!this.pieces.has(name)) {
        this.pieces.set(name, this.fetch_json(`${this.base}${name}.json`).then((paths) => {
          this.loaded.set(name, paths);
        }));
      }
      return this.pieces.get(name);
    }));
    return index;
  }

  // A glyph's outline in font units, or null: an empty patch. A vertical
  // glyph is the horizontal one where the font has no vertical form.
  path(family, direction, code) {
    const piece = piece_of(code);
    if (direction === "V") {
      const v = this.loaded.get(`${family}-V-${piece}`);
      if (v && v[code] !== undefined) return v[code];
    }
    const h = this.loaded.get(`${family}-H-${piece}`);
    return (h && h[code]) || null;
  }
}
