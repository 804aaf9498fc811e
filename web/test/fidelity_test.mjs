// The page's drawing in Chromium against snipt-render's at 96 dpi: every
// page with ink of a few seeded documents, real text in both directions and
// the symbols of JIS rows 1 to 8, within raster_compare.py's bounds.
// Usage: node fidelity_test.mjs NATIVE_DIR SITE_DIR SOURCE_DIR
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { launch, raster_compare, reference_pages, serve, tmpdir } from "./browser.mjs";

const [native_dir, site_dir, source_dir] = process.argv.slice(2);
if (!source_dir) {
  console.error("usage: node fidelity_test.mjs NATIVE_DIR SITE_DIR SOURCE_DIR");
  process.exit(2);
}

// Shift-JIS of every code of JIS rows 1 to 8, a row a line.
function symbol_rows() {
  const bytes = [];
  for (let row = 0x21; row <= 0x28; row++) {
    for (let cell = 0x21; cell <= 0x7e; cell++) {
      const j1 = row, j2 = cell;
      const lead = ((j1 + 1) >> 1) + (j1 <= 0x5e ? 0x70 : 0xb0);
      const trail = j1 & 1 ? j2 + (j2 <= 0x5f ? 0x1f : 0x20) : j2 + 0x7e;
      bytes.push(lead, trail);
    }
    bytes.push(0x0a);
  }
  return Buffer.from(bytes);
}

const sample = readFileSync(join(source_dir, "examples/kirinuki.sjis"));
const documents = [
  { name: "sample-h", program: "snipt", args: ["-w", "-s", "7"], input: sample },
  { name: "sample-v", program: "sniptv", args: ["-w", "-s", "7"], input: sample },
  { name: "symbols-h", program: "snipt", args: ["-w", "-s", "5"], input: symbol_rows() },
  { name: "symbols-v", program: "sniptv", args: ["-w", "-s", "5"], input: symbol_rows() },
  { name: "landscape-h", program: "snipt", args: ["-w", "-l", "-s", "8"], input: sample },
  { name: "landscape-letter-v", program: "sniptv", args: ["-w", "-l", "-p", "letter", "-s", "8"], input: sample },
  { name: "letter-h", program: "snipt", args: ["-w", "-p", "letter", "-s", "9"], input: sample },
];

const work = mkdtempSync(join(tmpdir(), "snipt-fidelity-"));
const server = await serve(site_dir);
const chromium = await launch();
let failed = 0, compared = 0;
try {
  const page = await chromium.browser.newPage();
  await page.setViewport({ width: 794, height: 1123, deviceScaleFactor: 1 });
  await page.goto(server.url + "/font-license.txt");
  for (const d of documents) {
    const r = spawnSync(join(native_dir, d.program), d.args, { input: d.input });
    if (r.status !== 0) throw new Error(`${d.program}: ${r.stderr}`);
    const ps = join(work, d.name + ".ps");
    writeFileSync(ps, r.stdout);
    reference_pages(join(native_dir, "snipt-render"), ps, work, d.name);
    const svgs = await page.evaluate(async (text) => {
      const { split_pages, glyphs_of, draw_page } = await import("/postscript.js");
      const { GlyphStore } = await import("/glyphs.js");
      const store = new GlyphStore("/glyphs/");
      const { prolog, pages } = split_pages(text);
      const out = [];
      for (const p of pages) {
        const index = await store.load(glyphs_of(p));
        out.push(draw_page(prolog, p, (f, dir, c) => store.path(f, dir, c), index.em));
      }
      return out;
    }, r.stdout.toString("latin1"));
    for (let n = 1; n <= svgs.length; n++) {
      const reference = join(work, `${d.name}-${n}.png`);
      const shot = join(work, `${d.name}-${n}-chromium.png`);
      // The picture is as large as the page of the paper in the header.
      const [, width, height] = /^<svg [^>]*width="(\d+)" height="(\d+)"/.exec(svgs[n - 1]).map(Number);
      await page.setViewport({ width, height, deviceScaleFactor: 1 });
      await page.setContent(`<body style="margin:0">${svgs[n - 1]}</body>`);
      await page.screenshot({ path: shot, clip: { x: 0, y: 0, width, height } });
      const measure = raster_compare(source_dir, reference, shot);
      // A page without ink (a line feed at the end may begin one) agrees
      // with nothing; it must be blank in both.
      if (!measure.ok && / ink 0\.00000/.test(measure.text)) {
        const blank = !/<use|<path d/.test(svgs[n - 1]);
        console.log(`${blank ? "ok  " : "FAIL"} ${d.name} page ${n}: blank in snipt-render`);
        failed += blank ? 0 : 1;
        continue;
      }
      compared++;
      console.log(`${measure.ok ? "ok  " : "FAIL"} ${d.name} page ${n}: ${measure.text}`);
      if (!measure.ok) failed++;
    }
  }
  if (compared < documents.length) {
    console.log(`FAIL only ${compared} pages compared`);
    failed++;
  }
} finally {
  await chromium.close();
  await server.close();
  if (!failed) rmSync(work, { recursive: true, force: true });
}
console.log(`${compared} pages compared; ${failed === 0 ? "all agree" : failed + " failed (in " + work + ")"}`);
process.exit(failed ? 1 : 0);
