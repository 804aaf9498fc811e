// The letters' outlines, loaded a JIS row at a time as pages need them,
// from the glyph data made at build time from the IPAex fonts.

export class GlyphStore {
  // base: the URL of the glyphs/ folder, ending in "/".
  constructor(base, fetch_json = (url) => fetch(url).then((r) => {
    if (!r.ok) throw new Error(`${url}: ${r.status}`);
    return r.json();
  })) {
    this.base = base;
    this.fetch_json = fetch_json;
    this.rows = new Map(); // "family-direction-RR" -> promise of { code: path }
    this.loaded = new Map();
    this.index = null;
  }

  async load_index() {
    if (!this.index) this.index = this.fetch_json(this.base + "index.json");
    return this.index;
  }

  // Loads the rows of the keys ("family-direction-code") not loaded yet.
  async load(keys) {
    const index = await this.load_index();
    const wanted = new Set();
    for (const key of keys) {
      const [family, direction, code] = key.split("-");
      const row = code.slice(0, 2);
      const names = [`${family}-H-${row}`];
      if (direction === "V") names.push(`${family}-V-${row}`);
      for (const name of names) {
        const set = name.slice(0, name.lastIndexOf("-"));
        if ((index.rows[set] || []).includes(row)) wanted.add(name);
      }
    }
    await Promise.all([...wanted].map((name) => {
      if (!this.rows.has(name)) {
        this.rows.set(name, this.fetch_json(`${this.base}${name}.json`).then((paths) => {
          this.loaded.set(name, paths);
        }));
      }
      return this.rows.get(name);
    }));
    return index;
  }

  // A glyph's outline in font units, or null: an empty patch. A vertical
  // glyph is the horizontal one where the font has no vertical form.
  path(family, direction, code) {
    const row = code.slice(0, 2);
    if (direction === "V") {
      const v = this.loaded.get(`${family}-V-${row}`);
      if (v && v[code] !== undefined) return v[code];
    }
    const h = this.loaded.get(`${family}-H-${row}`);
    return (h && h[code]) || null;
  }
}
