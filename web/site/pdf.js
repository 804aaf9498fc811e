// All pages of a document as one PDF, drawn as the SVG pages are: the same
// paths, glyph outlines and clips, as PDF path operators in points on A4.
import { concat_bytes } from "./bytes.js";
import { DEVICE_SCALE, clip_runs, interpret, scale_of } from "./postscript.js";

const num = (v) => {
  const r = Math.round(v * 1000) / 1000;
  return Object.is(r, -0) ? "0" : String(r);
};

// SVG path data (absolute M L H V Q C Z, as the interpreter and the glyph
// data write it) as PDF path operators; quadratic pieces become cubic.
export function pdf_path(d) {
  const out = [];
  const tokens = d.match(/[MLHVQCZ]|-?\d*\.?\d+(?:e[-+]?\d+)?/gi) || [];
  let x = 0, y = 0, start_x = 0, start_y = 0, command = "";
  for (let i = 0; i < tokens.length; ) {
    if (/[A-Z]/i.test(tokens[i])) command = tokens[i++].toUpperCase();
    const take = () => Number(tokens[i++]);
    switch (command) {
      case "M":
        x = start_x = take();
        y = start_y = take();
        out.push(`${num(x)} ${num(y)} m`);
        command = "L";
        break;
      case "L":
        x = take();
        y = take();
        out.push(`${num(x)} ${num(y)} l`);
        break;
      case "H":
        x = take();
        out.push(`${num(x)} ${num(y)} l`);
        break;
      case "V":
        y = take();
        out.push(`${num(x)} ${num(y)} l`);
        break;
      case "Q": {
        const qx = take(), qy = take(), ex = take(), ey = take();
        const c1x = x + (2 / 3) * (qx - x), c1y = y + (2 / 3) * (qy - y);
        const c2x = ex + (2 / 3) * (qx - ex), c2y = ey + (2 / 3) * (qy - ey);
        out.push(`${num(c1x)} ${num(c1y)} ${num(c2x)} ${num(c2y)} ${num(ex)} ${num(ey)} c`);
        x = ex;
        y = ey;
        break;
      }
      case "C": {
        const v = [take(), take(), take(), take(), take(), take()];
        out.push(`${v.map(num).join(" ")} c`);
        x = v[4];
        y = v[5];
        break;
      }
      case "Z":
        out.push("h");
        x = start_x;
        y = start_y;
        break;
      default:
        throw new Error(`path data: cannot read ${tokens[i]}`);
    }
  }
  return out.join("\n");
}

// The content stream of one page: device pixels mapped to points, y up.
function page_content(page) {
  const { glyphs, clips, items, paper } = page;
  const clip_of = new Map(clips.map((c) => [c.id, c]));
  const glyph_ops = new Map();
  const ops_of = (id) => {
    if (!glyph_ops.has(id)) glyph_ops.set(id, pdf_path(glyphs.get(id)));
    return glyph_ops.get(id);
  };
  const s = 1 / DEVICE_SCALE;
  const lines = [`${num(s)} 0 0 ${num(-s)} 0 ${num(paper.height * s)} cm`, "10 M"];
  for (const run of clip_runs(items)) {
    lines.push("q");
    const chain = [];
    for (let id = run.clip; id; id = clip_of.get(id).within) chain.unshift(clip_of.get(id));
    for (const c of chain) lines.push(pdf_path(c.d), "W n");
    for (const item of run.items) {
      const gray = num(Math.round(item.gray * 255) / 255);
      const paint = item.paint === "fill" ? `${gray} g` : `${gray} G`;
      if (item.glyph) {
        const m = item.matrix.map((v) => +v.toFixed(6)).join(" ");
        // The line width in the glyph's units, as the outline is drawn in them.
        const width = item.paint === "stroke" ? `${num(item.width / scale_of(item.matrix))} w\n` : "";
        lines.push(`q ${m} cm ${paint}`, width + ops_of(item.glyph), item.paint === "fill" ? "f Q" : "S Q");
      } else {
        const width = item.paint === "stroke" ? `${num(item.width)} w\n` : "";
        lines.push(paint, width + pdf_path(item.d), item.paint === "fill" ? "f" : "S");
      }
    }
    lines.push("Q");
  }
  return lines.join("\n") + "\n";
}

// The PDF of the pages (split_pages' prolog and pages) as bytes.
export function pdf_of_pages(prolog, pages, glyph_path, em) {
  const encoder = new TextEncoder();
  const objects = [];
  const add = (body) => {
    objects.push(body);
    return objects.length;
  };
  const catalog = add(null);
  const tree = add(null);
  const kids = [];
  for (const text of pages) {
    const page = interpret(prolog, text, glyph_path, em);
    const content = encoder.encode(page_content(page));
    const stream = add([`<< /Length ${content.length} >>\nstream\n`, content, "\nendstream"]);
    const box = page.paper.points.map(num).join(" ");
    kids.push(add(`<< /Type /Page /Parent ${tree} 0 R /MediaBox [0 0 ${box}] /Contents ${stream} 0 R /Resources << >> >>`));
  }
  objects[catalog - 1] = `<< /Type /Catalog /Pages ${tree} 0 R >>`;
  objects[tree - 1] = `<< /Type /Pages /Kids [${kids.map((k) => `${k} 0 R`).join(" ")}] /Count ${kids.length} >>`;

  const parts = [encoder.encode("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")];
  let size = parts[0].length;
  const offsets = [];
  const push = (piece) => {
    const bytes = typeof piece === "string" ? encoder.encode(piece) : piece;
    parts.push(bytes);
    size += bytes.length;
  };
  objects.forEach((body, i) => {
    offsets.push(size);
    push(`${i + 1} 0 obj\n`);
    for (const piece of Array.isArray(body) ? body : [body]) push(piece);
    push("\nendobj\n");
  });
  const xref = size;
  push(`xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`);
  for (const o of offsets) push(`${String(o).padStart(10, "0")} 00000 n \n`);
  push(`trailer\n<< /Size ${objects.length + 1} /Root ${catalog} 0 R >>\nstartxref\n${xref}\n%%EOF\n`);
  return concat_bytes(parts);
}
