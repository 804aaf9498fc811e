// A small interpreter of the PostScript that snipt and sniptv write, drawing
// one page as SVG: the operators of their procedure set and of the glyph
// fragments, in the device space of Ghostscript at 96 dpi on the paper the
// document's header asks for, so that the page looks as `snipt-render -r 96`
// renders it. The letters are the fonts' own outlines (glyphs.js), never SVG
// text.

// Ghostscript's scale from points to pixels at 96 dpi.
export const DEVICE_SCALE = 1.33333337;

// The fonts a document asks for, by the names its fragments give them.
const FONT_FAMILIES = { "Ryumin-Light": "mincho", "GothicBBB-Medium": "gothic" };
// The vertical fonts' origin in the em: the top centre (snipt-render's CDevProc).
const VERTICAL_ORIGIN = [0.5, 0.88];

// A length in points as the header writes it ("612", "515.91"), from an
// inch to 200 inches, or NaN: snipt-render takes no other.
function plain_length(word) {
  if (!/^\d{1,5}(\.\d{1,4})?$/.test(word)) return NaN;
  const points = Math.trunc(Number(word));
  return points >= 72 && points <= 14400 ? Number(word) : NaN;
}

// The paper of a document as snipt-render renders it, from the header
// comments of its prolog: the first "%%DocumentMedia:" size (A4 without
// one) and "%%Orientation: Landscape", which makes the page wide. Returns
// { points: [width, height] of the page as shown, width and height in
// pixels, landscape }.
export function paper_of(prolog) {
  let size = null;
  let landscape = false;
  for (const line of prolog.split(/\r\n|\r|\n/)) {
    if (!line.startsWith("%") || line === "%%EndComments") break;
    const words = line.split(/[ \t]+/).filter(Boolean);
    if (words[0] === "%%DocumentMedia:" && !size) {
      const [w, h] = [plain_length(words[2] ?? ""), plain_length(words[3] ?? "")];
      size = w && h ? [w, h] : [];
    } else if (line.startsWith("%%Orientation:")) {
      landscape = words.length === 2 && words[1] === "Landscape";
    }
  }
  // gs's A4 is 595 by 842 points.
  const upright = size && size.length ? size : [595, 842];
  const points = landscape ? [upright[1], upright[0]] : upright;
  const pixels = points.map((p) => Math.round((p * 96) / 72));
  return { points, width: pixels[0], height: pixels[1], landscape };
}

// The document split at its %%Page: comments: the prolog, each page's text
// (up to its showpage) and nothing of the trailer.
export function split_pages(text) {
  const starts = [];
  const page = /^%%Page:.*$/gm;
  for (let m; (m = page.exec(text)); ) starts.push(m.index);
  const trailer = text.search(/^%%Trailer/m);
  const end = trailer < 0 ? text.length : trailer;
  const prolog = text.slice(0, starts.length ? starts[0] : end);
  const pages = starts.map((s, i) => text.slice(s, i + 1 < starts.length ? starts[i + 1] : end));
  return { prolog, pages };
}

// The glyphs a page draws, as "family-direction-code" keys (code in hex,
// upper case): what glyphs.js must have loaded before the page is drawn.
export function glyphs_of(page_text) {
  const keys = new Set();
  const token = /\/(Ryumin-Light|GothicBBB-Medium)-([HV])\b|<([0-9a-fA-F]{4})>/g;
  let font = null;
  for (let m; (m = token.exec(page_text)); ) {
    if (m[1]) font = FONT_FAMILIES[m[1]] + "-" + m[2];
    else if (font) keys.add(font + "-" + m[3].toUpperCase());
  }
  return keys;
}

// ---- Tokens and objects -------------------------------------------------

class Name {
  constructor(text, literal) {
    this.text = text;
    this.literal = literal;
  }
}

class Procedure {
  constructor(items) {
    this.items = items;
  }
}

class Operator {
  constructor(name, run) {
    this.name = name;
    this.run = run;
  }
}

const DELIMITERS = "()<>[]{}/%";
const isspace = (c) => c === " " || c === "\n" || c === "\r" || c === "\t" || c === "\f" || c === "\0";

// The objects of the text in order; procedures are nested Procedure objects.
export function parse(text) {
  let at = 0;
  const stack = [[]];
  const push = (o) => stack[stack.length - 1].push(o);
  while (at < text.length) {
    const c = text[at];
    if (isspace(c)) {
      at++;
    } else if (c === "%") {
      while (at < text.length && text[at] !== "\n" && text[at] !== "\r") at++;
    } else if (c === "{") {
      stack.push([]);
      at++;
    } else if (c === "}") {
      if (stack.length < 2) throw new Error("unmatched }");
      const items = stack.pop();
      push(new Procedure(items));
      at++;
    } else if (c === "<") {
      const end = text.indexOf(">", at);
      if (end < 0) throw new Error("unterminated hex string");
      const hex = text.slice(at + 1, end).replace(/\s+/g, "");
      const bytes = [];
      for (let i = 0; i < hex.length; i += 2) bytes.push(parseInt(hex.slice(i, i + 2).padEnd(2, "0"), 16));
      push({ string: bytes });
      at = end + 1;
    } else if (c === "(") {
      let depth = 1;
      const bytes = [];
      at++;
      while (at < text.length && depth > 0) {
        const ch = text[at++];
        if (ch === "\\") {
          bytes.push(text.charCodeAt(at++));
          continue;
        }
        if (ch === "(") depth++;
        if (ch === ")" && --depth === 0) break;
        bytes.push(ch.charCodeAt(0));
      }
      push({ string: bytes });
    } else {
      let end = at + (c === "/" ? 1 : 0);
      while (end < text.length && !isspace(text[end]) && !DELIMITERS.includes(text[end])) end++;
      const word = text.slice(at, end);
      at = end;
      if (c === "/") push(new Name(word.slice(1), true));
      else if (/^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/.test(word)) push(Number(word));
      else push(new Name(word, false));
    }
  }
  if (stack.length !== 1) throw new Error("unmatched {");
  return stack[0];
}

// ---- Geometry -------------------------------------------------------------

// PostScript matrices [a b c d e f]: product(m, n) is m then n.
const product = (m, n) => [
  m[0] * n[0] + m[1] * n[2], m[0] * n[1] + m[1] * n[3],
  m[2] * n[0] + m[3] * n[2], m[2] * n[1] + m[3] * n[3],
  m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5],
];
const apply = (m, x, y) => [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]];
function inverse(m) {
  const det = m[0] * m[3] - m[1] * m[2];
  return [m[3] / det, -m[1] / det, -m[2] / det, m[0] / det,
          (m[2] * m[5] - m[3] * m[4]) / det, (m[1] * m[4] - m[0] * m[5]) / det];
}
export const scale_of = (m) => Math.sqrt(Math.abs(m[0] * m[3] - m[1] * m[2]));
const num = (v) => {
  const r = Math.round(v * 100) / 100;
  return Object.is(r, -0) ? "0" : String(r);
};
const matrix_attribute = (m) => `matrix(${m.map((v) => +v.toFixed(6)).join(" ")})`;
const gray_colour = (g) => {
  const level = Math.round(Math.min(1, Math.max(0, g)) * 255).toString(16).padStart(2, "0");
  return "#" + level + level + level;
};

// Like gs, a quarter turn is exact: no stray 1e-17 to tip a rounding.
function rotation(degrees) {
  const quarter = [[1, 0], [0, 1], [-1, 0], [0, -1]];
  const [c, s] = Number.isInteger(degrees / 90)
    ? quarter[(((degrees / 90) % 4) + 4) % 4]
    : [Math.cos((degrees * Math.PI) / 180), Math.sin((degrees * Math.PI) / 180)];
  return [c, s, -s, c, 0, 0];
}

// Each page's matrix at its start: gs's default one, y down from the top
// of the paper, and on a wide page the quarter turn back of
// share/snipt/landscape.ps, so that a landscape document, which turns its
// pages itself, stands upright on it.
function start_matrix(paper) {
  const device = [DEVICE_SCALE, 0, 0, -DEVICE_SCALE, 0, paper.height];
  if (!paper.landscape) return device;
  return product(rotation(-90), product([1, 0, 0, 1, 0, paper.points[1]], device));
}

// ---- The interpreter --------------------------------------------------------

class GraphicsState {
  constructor(ctm) {
    this.ctm = ctm;
    this.gray = 0;
    this.line_width = 1;
    this.font = null;
    this.clip = null; // { id, d } of the clip in device space, or none
    this.path = []; // parts: { d } in device space, or { glyph, matrix }
    this.point = null; // the current point in device space
  }
  copy() {
    const g = Object.assign(new GraphicsState(null), this);
    g.ctm = this.ctm.slice();
    g.path = this.path.slice();
    g.point = this.point && this.point.slice();
    return g;
  }
}

// Runs one page of the document and returns what it paints, in device
// space: { glyphs: id -> outline, clips: [{ id, d, within }], items:
// [{ clip, paint: "fill" or "stroke", d or glyph and matrix, gray, width }],
// paper: paper_of's }.
// prolog and page_text come from split_pages; glyph_path(family,
// direction, code) gives a glyph's outline in font units (SVG path data,
// y up) or null, em the font units per em of each family.
export function interpret(prolog, page_text, glyph_path, em) {
  const stack = [];
  const system = new Map();
  const user = new Map();
  const paper = paper_of(prolog);
  let g = new GraphicsState(start_matrix(paper));
  const saved = [];
  const items = [];
  const clips = [];
  const glyphs = new Map();
  const glyph_ids = new Map();
  let clip_count = 0;
  let shown = false;

  const pop = () => {
    if (!stack.length) throw new Error("stack underflow");
    return stack.pop();
  };
  const pop_number = () => {
    const v = pop();
    if (typeof v !== "number") throw new Error("typecheck: a number expected");
    return v;
  };
  const pop_numbers = (n) => {
    const values = new Array(n);
    for (let i = n - 1; i >= 0; i--) values[i] = pop_number();
    return values;
  };
  const need_point = () => {
    if (!g.point) throw new Error("nocurrentpoint");
    return g.point;
  };
  const add_segment = (d) => g.path.push({ d });
  const move_to = (x, y) => {
    g.point = apply(g.ctm, x, y);
    add_segment(`M${num(g.point[0])} ${num(g.point[1])}`);
  };
  const line_to = (x, y) => {
    need_point();
    g.point = apply(g.ctm, x, y);
    add_segment(`L${num(g.point[0])} ${num(g.point[1])}`);
  };
  const emit = (item) => items.push({ clip: g.clip ? g.clip.id : null, gray: g.gray, ...item });
  const page_rectangle = `M0 0H${paper.width}V${paper.height}H0Z`;
  const device_path = () => g.path.filter((p) => p.d).map((p) => p.d).join("");

  const glyph_id = (family, direction, code) => {
    const key = `${family}-${direction}-${code}`;
    if (!glyph_ids.has(key)) {
      const d = glyph_path(family, direction, code);
      const id = d ? "g" + key : null;
      if (d) glyphs.set(id, d);
      glyph_ids.set(key, id);
    }
    return glyph_ids.get(key);
  };
  // The glyphs of a string at the current point, as path parts, the point
  // moved on by each glyph's advance.
  const glyph_parts = (bytes) => {
    const font = g.font;
    if (!font) throw new Error("invalidfont: no font set");
    const parts = [];
    for (let i = 0; i + 1 < bytes.length; i += 2) {
      const code = ((bytes[i] << 8) | bytes[i + 1]).toString(16).toUpperCase().padStart(4, "0");
      const [ux, uy] = apply(inverse(g.ctm), ...need_point());
      const k = font.size / em[font.family];
      let m = [k, 0, 0, k, ux, uy];
      if (font.direction === "V") {
        m = [k, 0, 0, k, ux - VERTICAL_ORIGIN[0] * font.size, uy - VERTICAL_ORIGIN[1] * font.size];
      }
      const id = glyph_id(font.family, font.direction, code);
      if (id) parts.push({ glyph: id, matrix: product(m, g.ctm) });
      const [nx, ny] = font.direction === "V" ? [ux, uy - font.size] : [ux + font.size, uy];
      g.point = apply(g.ctm, nx, ny);
    }
    return parts;
  };
  const emit_fill = (parts) => {
    const d = parts.filter((p) => p.d).map((p) => p.d).join("");
    if (d) emit({ paint: "fill", d });
    for (const p of parts.filter((q) => q.glyph)) emit({ paint: "fill", glyph: p.glyph, matrix: p.matrix });
  };
  // Ghostscript draws no line thinner than a device pixel.
  const emit_stroke = () => {
    const width = Math.max(1, g.line_width * scale_of(g.ctm));
    const d = device_path();
    if (d) emit({ paint: "stroke", d, width });
    for (const p of g.path.filter((q) => q.glyph)) {
      emit({ paint: "stroke", glyph: p.glyph, matrix: p.matrix, width });
    }
  };
  // Arcs as Béziers of at most 90 degrees, counterclockwise in user space.
  const arc = (x, y, r, a1, a2) => {
    while (a2 < a1) a2 += 360;
    const to_radians = Math.PI / 180;
    const start = [x + r * Math.cos(a1 * to_radians), y + r * Math.sin(a1 * to_radians)];
    if (g.point) line_to(...start);
    else move_to(...start);
    const pieces = Math.max(1, Math.ceil((a2 - a1) / 90 - 1e-9));
    const step = ((a2 - a1) / pieces) * to_radians;
    const h = (4 / 3) * Math.tan(step / 4) * r;
    for (let i = 0; i < pieces; i++) {
      const t1 = a1 * to_radians + i * step;
      const t2 = t1 + step;
      const points = [
        [x + r * Math.cos(t1) - h * Math.sin(t1), y + r * Math.sin(t1) + h * Math.cos(t1)],
        [x + r * Math.cos(t2) + h * Math.sin(t2), y + r * Math.sin(t2) - h * Math.cos(t2)],
        [x + r * Math.cos(t2), y + r * Math.sin(t2)],
      ].map(([px, py]) => apply(g.ctm, px, py));
      g.point = points[2];
      add_segment("C" + points.map(([px, py]) => `${num(px)} ${num(py)}`).join(" "));
    }
  };

  const operators = {
    def: () => {
      const value = pop();
      const key = pop();
      user.set(key.text, value);
    },
    load: () => {
      const key = pop();
      const value = user.get(key.text) ?? system.get(key.text);
      if (value === undefined) throw new Error(`undefined: ${key.text}`);
      stack.push(value);
    },
    bind: () => {},
    copy: () => {
      const n = pop_number();
      stack.push(...stack.slice(stack.length - n));
    },
    dup: () => {
      const v = pop();
      stack.push(v, v);
    },
    exch: () => {
      const b = pop();
      const a = pop();
      stack.push(b, a);
    },
    pop: () => void pop(),
    roll: () => {
      const j = pop_number();
      const n = pop_number();
      const items = stack.splice(stack.length - n, n);
      const shift = ((j % n) + n) % n;
      stack.push(...items.slice(n - shift), ...items.slice(0, n - shift));
    },
    add: () => stack.push(pop_number() + pop_number()),
    mul: () => stack.push(pop_number() * pop_number()),
    div: () => {
      const b = pop_number();
      stack.push(pop_number() / b);
    },
    neg: () => stack.push(-pop_number()),
    round: () => stack.push(Math.floor(pop_number() + 0.5)),
    true: () => stack.push(true),
    false: () => stack.push(false),
    for: () => {
      const proc = pop();
      const [first, step, limit] = pop_numbers(3);
      // Ghostscript counts in single precision; so the strokes of a
      // gradient are as many as in its pages.
      for (let v = Math.fround(first); step > 0 ? v <= limit : v >= limit; v = Math.fround(v + step)) {
        stack.push(v);
        execute_procedure(proc);
      }
    },
    transform: () => {
      const [x, y] = pop_numbers(2);
      stack.push(...apply(g.ctm, x, y));
    },
    itransform: () => {
      const [x, y] = pop_numbers(2);
      stack.push(...apply(inverse(g.ctm), x, y));
    },
    translate: () => {
      const [x, y] = pop_numbers(2);
      g.ctm = product([1, 0, 0, 1, x, y], g.ctm);
    },
    rotate: () => {
      g.ctm = product(rotation(pop_number()), g.ctm);
    },
    scale: () => {
      const [x, y] = pop_numbers(2);
      g.ctm = product([x, 0, 0, y, 0, 0], g.ctm);
    },
    moveto: () => move_to(...pop_numbers(2)),
    lineto: () => line_to(...pop_numbers(2)),
    currentpoint: () => stack.push(...apply(inverse(g.ctm), ...need_point())),
    arc: () => arc(...pop_numbers(5)),
    closepath: () => {
      if (g.path.length) add_segment("Z");
    },
    newpath: () => {
      g.path = [];
      g.point = null;
    },
    clip: () => {
      const d = device_path();
      const id = "c" + ++clip_count;
      clips.push({ id, d, within: g.clip ? g.clip.id : null });
      g.clip = { id, d };
    },
    clippath: () => {
      g.path = [{ d: g.clip ? g.clip.d : page_rectangle }];
      g.point = null;
    },
    fill: () => {
      emit_fill(g.path);
      g.path = [];
      g.point = null;
    },
    stroke: () => {
      emit_stroke();
      g.path = [];
      g.point = null;
    },
    setlinewidth: () => {
      g.line_width = pop_number();
    },
    setgray: () => {
      g.gray = pop_number();
    },
    gsave: () => saved.push(g.copy()),
    grestore: () => {
      if (saved.length && !saved[saved.length - 1].is_save) g = saved.pop();
    },
    save: () => {
      const s = g.copy();
      s.is_save = true;
      saved.push(s);
      stack.push({ save: saved.length });
    },
    restore: () => {
      const level = pop().save;
      if (level === undefined) throw new Error("typecheck: restore of no save");
      g = saved[level - 1];
      delete g.is_save;
      saved.length = level - 1;
    },
    findfont: () => {
      const name = pop().text;
      const m = /^(Ryumin-Light|GothicBBB-Medium)-([HV])$/.exec(name);
      if (!m) throw new Error(`invalidfont: ${name}`);
      stack.push({ font: { family: FONT_FAMILIES[m[1]], direction: m[2], size: 1 } });
    },
    scalefont: () => {
      const size = pop_number();
      const f = pop().font;
      stack.push({ font: { ...f, size: f.size * size } });
    },
    setfont: () => {
      g.font = pop().font;
    },
    show: () => {
      const parts = glyph_parts(pop().string);
      emit_fill(parts);
    },
    charpath: () => {
      pop();
      g.path.push(...glyph_parts(pop().string));
    },
    showpage: () => {
      shown = true;
    },
  };
  for (const [name, run] of Object.entries(operators)) system.set(name, new Operator(name, run));

  function execute_name(name) {
    const value = user.get(name) ?? system.get(name);
    if (value === undefined) throw new Error(`undefined: ${name}`);
    if (value instanceof Operator) value.run();
    else if (value instanceof Procedure) execute_procedure(value);
    else stack.push(value);
  }
  function execute_procedure(proc) {
    for (const item of proc.items) {
      if (item instanceof Name && !item.literal) execute_name(item.text);
      else stack.push(item);
    }
  }
  const run = (objects) => execute_procedure(new Procedure(objects));

  run(parse(prolog));
  run(parse(page_text));
  if (!shown) throw new Error("the page has no showpage");
  return { glyphs, clips, items, paper };
}

// Runs of the items that share a clip, in order.
export function clip_runs(items) {
  const runs = [];
  for (let i = 0; i < items.length; ) {
    let j = i;
    while (j < items.length && items[j].clip === items[i].clip) j++;
    runs.push({ clip: items[i].clip, items: items.slice(i, j) });
    i = j;
  }
  return runs;
}

// One page of the document as an SVG document (a string), the arguments
// as interpret's. A clip path is in the user space of the element that
// refers to it, so each is set on a group around the elements it clips,
// not on the transformed ones.
export function draw_page(prolog, page_text, glyph_path, em) {
  const { glyphs, clips, items, paper } = interpret(prolog, page_text, glyph_path, em);
  const { width, height } = paper;
  const defs = [];
  for (const [id, d] of glyphs) defs.push(`<path id="${id}" d="${d}"/>`);
  for (const c of clips) {
    const within = c.within ? ` clip-path="url(#${c.within})"` : "";
    defs.push(`<clipPath id="${c.id}"${within}><path d="${c.d}"/></clipPath>`);
  }
  const element = (item) => {
    const colour = gray_colour(item.gray);
    const shape = item.glyph
      ? `<use href="#${item.glyph}" transform="${matrix_attribute(item.matrix)}"`
      : `<path d="${item.d}"`;
    if (item.paint === "fill") return `${shape} fill="${colour}"/>`;
    const width = item.glyph ? +(item.width / scale_of(item.matrix)).toFixed(4) : num(item.width);
    return `${shape} fill="none" stroke="${colour}" stroke-width="${width}" stroke-miterlimit="10"/>`;
  };
  const groups = clip_runs(items).map((run) => {
    const elements = run.items.map(element).join("");
    return run.clip ? `<g clip-path="url(#${run.clip})">${elements}</g>` : elements;
  });
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" ` +
    `width="${width}" height="${height}" viewBox="0 0 ${width} ${height}">` +
    `<rect width="${width}" height="${height}" fill="#fff"/>` +
    `<defs>${defs.join("")}</defs>${groups.join("")}</svg>`
  );
}
