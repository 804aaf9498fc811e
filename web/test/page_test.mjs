// The page in Chromium, as a user meets it: typing, reseeding, vertical,
// a link that opens the same collage, the downloads' bytes, the error for a
// character Shift-JIS lacks, and only the visible pages drawn.
// Usage: node page_test.mjs NATIVE_DIR SITE_DIR SOURCE_DIR
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { launch, raster_compare, reference_pages, serve, tmpdir } from "./browser.mjs";

const [native_dir, site_dir, source_dir] = process.argv.slice(2);
if (!source_dir) {
  console.error("usage: node page_test.mjs NATIVE_DIR SITE_DIR SOURCE_DIR");
  process.exit(2);
}

const work = mkdtempSync(join(tmpdir(), "snipt-page-"));
const server = await serve(site_dir);
const chromium = await launch();
const failures = [];
const check = (what, ok, detail = "") => {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}${ok || !detail ? "" : ": " + detail}`);
  if (!ok) failures.push(what);
};

function native(program, seed, text, options = []) {
  return spawnSync(join(native_dir, program), ["-u", "-w", "-s", String(seed), ...options],
                   { input: Buffer.from(text, "utf8") }).stdout;
}

async function open(url) {
  const page = await chromium.browser.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("requestfailed", (r) => errors.push("request failed: " + r.url()));
  page.on("request", (r) => {
    if (!r.url().startsWith(server.url) && !/^(data|blob):/.test(r.url())) errors.push("request beyond the origin: " + r.url());
  });
  page.errors = errors;
  await page.setViewport({ width: 900, height: 900 });
  await page.goto(url);
  await drawn(page);
  return page;
}

// Waits until the page has drawn the collage of its current state.
async function drawn(page) {
  await page.waitForFunction(() => document.body.dataset.drawn,
                             { timeout: 30000 });
}

// Hidden tabs draw nothing: the page acted on comes to the front first.
async function after_change(page, act) {
  await page.bringToFront();
  await page.evaluate(() => delete document.body.dataset.drawn);
  await act();
  await drawn(page);
}

const first_svg = (page) => page.$eval(".page .sheet", (s) => s.innerHTML);
const fragment_of = (page) => page.evaluate(() => location.hash);

// Downloads land in a folder of their own; returns the file's bytes once
// Chromium says the download is complete (the file of the final name exists,
// empty, while the bytes still go to a .crdownload beside it).
async function download(page, selector) {
  const dir = mkdtempSync(join(work, "download-"));
  await page.bringToFront();
  const session = await page.createCDPSession();
  const names = new Map();
  const finished = new Promise((resolve, reject) => {
    session.on("Browser.downloadWillBegin", (e) => names.set(e.guid, e.suggestedFilename));
    session.on("Browser.downloadProgress", (e) => {
      if (e.state === "completed") resolve(names.get(e.guid));
      if (e.state === "canceled") reject(new Error(`${selector}: download canceled`));
    });
  });
  await session.send("Browser.setDownloadBehavior",
                     { behavior: "allow", downloadPath: dir, eventsEnabled: true });
  await page.click(selector);
  const name = await finished;
  await session.detach();
  return { name, bytes: readFileSync(join(dir, name)), path: join(dir, name) };
}

function python(code, path) {
  const r = spawnSync("python3", ["-c", code, path, join(source_dir, "test/oracles")]);
  return { ok: r.status === 0, text: (r.stdout.toString() + r.stderr.toString()).trim() };
}

try {
  const text = "雑誌の切り抜き文字で、手紙を書いてみませんか。";
  const page = await open(`${server.url}/#seed=7&text=${encodeURIComponent(text)}`);
  check("a link's collage is the core's, seed and text from the fragment",
        (await download(page, "#download-ps")).bytes.equals(native("snipt", 7, text)));
  check("the page's accessible name is the text",
        (await page.$eval("#pages", (e) => e.getAttribute("aria-label"))) === text);
  check("the text area and the seed have labels", await page.evaluate(() =>
    ["text", "seed"].every((id) => document.querySelector(`label[for=${id}]`))));
  await page.focus("#text");
  const order = [];
  for (let i = 0; i < 8; i++) {
    await page.keyboard.press("Tab");
    order.push(await page.evaluate(() => document.activeElement.id || document.activeElement.value));
  }
  check("Tab goes from the text to the direction, the paper, the settings, the seed and the buttons",
        order.join(" ") === "horizontal paper flag-landscape flag-fullwidth seed new-seed download-ps download-pdf",
        order.join(" "));
  check("the paper and the settings have labels", await page.evaluate(() =>
    ["paper", "flag-landscape", "flag-fullwidth"].every((id) => document.getElementById(id).labels.length === 1)));

  // Typing redraws the collage and keeps the fragment up to date.
  const before = await first_svg(page);
  await after_change(page, async () => {
    await page.focus("#text");
    await page.keyboard.press("End");
    await page.keyboard.type("貼り絵");
  });
  const typed = text + "貼り絵";
  check("typing redraws the collage", (await first_svg(page)) !== before);
  check("the fragment holds the typed text",
        (await fragment_of(page)) === `#seed=7&text=${encodeURIComponent(typed)}`);
  const ps = await download(page, "#download-ps");
  check("the PostScript download is snipt -u -w -s N of the text",
        ps.bytes.equals(native("snipt", 7, typed)) && ps.name === "snipt-7.ps", ps.name);

  // A new seed, then vertical columns.
  await after_change(page, () => page.click("#new-seed"));
  const seed = Number(await page.$eval("#seed", (e) => e.value));
  check("a new seed is shown and in the fragment",
        (await fragment_of(page)).startsWith(`#seed=${seed}&`) &&
        (await download(page, "#download-ps")).bytes.equals(native("snipt", seed, typed)));
  await after_change(page, () => page.click("input[value=vertical]"));
  check("vertical columns come from sniptv",
        (await fragment_of(page)).startsWith(`#seed=${seed}&vertical=1&`) &&
        (await download(page, "#download-ps")).bytes.equals(native("sniptv", seed, typed)));

  // The link opens the same collage in a new page.
  const link = page.url();
  const again = await open(link);
  check("the link reproduces the collage", (await first_svg(again)) === (await first_svg(page)));
  await after_change(again, () => again.$eval("#seed", (e) => {
    e.value = "12";
    e.dispatchEvent(new Event("input"));
  }));
  check("an edited seed is taken",
        (await download(again, "#download-ps")).bytes.equals(native("sniptv", 12, typed)));

  // Each download decodes.
  const svg = await download(page, ".page button[data-download=svg]");
  check("an SVG page is well-formed and has no text element", python(
    "import sys, xml.dom.minidom as m; d = m.parse(sys.argv[1]); " +
    "assert not d.getElementsByTagName('text') and d.getElementsByTagName('use'), 'no letters or text'",
    svg.path).ok);
  const png = await download(page, ".page button[data-download=png]");
  const decoded = python("import sys; sys.path.insert(0, sys.argv[2]); from png_image import read_png; " +
                         "w, h, c, rows = read_png(sys.argv[1]); print(w, h); assert (w, h) == (793, 1123)",
                         png.path);
  check("a PNG page decodes, 793 x 1123", decoded.ok, decoded.text);
  const pdf = await download(page, "#download-pdf");
  const qpdf = spawnSync("qpdf", ["--check", pdf.path]);
  const pages = spawnSync("qpdf", ["--show-npages", pdf.path]).stdout.toString().trim();
  check("the PDF passes qpdf --check and has every page", qpdf.status === 0 && pages ===
        String(await page.$$eval(".page", (p) => p.length)), qpdf.stdout.toString() + pages);
  // And its first page, in poppler, is snipt-render's page.
  const document_path = join(work, "collage.ps");
  writeFileSync(document_path, (await download(page, "#download-ps")).bytes);
  reference_pages(join(native_dir, "snipt-render"), document_path, work, "reference");
  spawnSync("pdftoppm", ["-png", "-gray", "-r", "96", "-f", "1", "-l", "1", "-singlefile", pdf.path,
                         join(work, "pdf-1")]);
  const measure = raster_compare(source_dir, join(work, "reference-1.png"), join(work, "pdf-1.png"));
  check("the PDF's first page agrees with snipt-render's", measure.ok, measure.text);

  // Each setting, made on the page, reaches the PostScript and the size of
  // the page's pictures, and its link opens the same collage.
  const settings = [
    { name: "full-width letters", act: (p) => p.click("#flag-fullwidth"), fragment: "fullwidth=1",
      options: ["-f"], size: [793, 1123], points: "595 x 842" },
    { name: "landscape", act: (p) => p.click("#flag-landscape"), fragment: "landscape=1",
      options: ["-l"], size: [1123, 793], points: "842 x 595" },
    { name: "letter paper", act: (p) => p.select("#paper", "letter"), fragment: "paper=letter",
      options: ["-p", "letter"], size: [816, 1056], points: "612 x 792" },
  ];
  const mixed = "ASCII and ｶﾅ in 雑誌の切り抜き文字";
  for (const c of settings) {
    const start = await open(`${server.url}/#seed=21&text=${encodeURIComponent(mixed)}`);
    await after_change(start, () => c.act(start));
    const expected = native("snipt", 21, mixed, c.options);
    check(`${c.name}: in the fragment and the PostScript download`,
          (await fragment_of(start)) === `#seed=21&${c.fragment}&text=${encodeURIComponent(mixed)}` &&
          (await download(start, "#download-ps")).bytes.equals(expected), await fragment_of(start));
    const size = python("import sys; sys.path.insert(0, sys.argv[2]); from png_image import read_png; " +
                        "w, h, c, rows = read_png(sys.argv[1]); print(w, h)",
                        (await download(start, ".page button[data-download=png]")).path);
    check(`${c.name}: the PNG is ${c.size.join(" x ")}`, size.text === c.size.join(" "), size.text);
    const info = spawnSync("pdfinfo", [(await download(start, "#download-pdf")).path]).stdout.toString();
    check(`${c.name}: the PDF's pages are ${c.points} points`,
          new RegExp(`^Page size: +${c.points} pts`, "m").test(info), info);
    const linked = await open(start.url());
    check(`${c.name}: the link reproduces it`,
          (await download(linked, "#download-ps")).bytes.equals(expected) &&
          (await first_svg(linked)) === (await first_svg(start)));
    for (const p of [start, linked]) {
      check(`${c.name}: no script error`, p.errors.length === 0, p.errors.join("; "));
      await p.close();
    }
  }

  // A character Shift-JIS lacks.
  await after_change(page, async () => {
    await page.focus("#text");
    await page.keyboard.type("😀");
  });
  const message = await page.$eval("#messages", (e) => e.textContent);
  check("an emoji is named on the page",
        message === "sniptv: line 1: U+1F600 has no Shift-JIS form; drawn as \u3013", message);

  // Past the page's limit the collage stays as it was, and the page says why.
  const kept = await first_svg(page);
  await after_change(page, () => page.$eval("#text", (e) => {
    e.value = "字".repeat(90000);
    e.dispatchEvent(new Event("input"));
  }));
  check("a text past 256 KB is refused on the page",
        (await page.$eval("#messages", (e) => e.textContent)).startsWith("The text is longer than the page sets (256 KB") &&
        (await first_svg(page)) === kept);

  // A long text: pages beyond the view are not drawn until scrolled to.
  const long_text = readFileSync(join(source_dir, "examples/kirinuki.sjis"));
  const utf8 = spawnSync("iconv", ["-f", "CP932", "-t", "UTF-8"], { input: long_text }).stdout.toString();
  const long = await open(`${server.url}/#seed=3&text=${encodeURIComponent(utf8.repeat(3))}`);
  const sheets = () => long.$$eval(".page .sheet", (s) => s.map((e) => e.childElementCount > 0));
  const shown = await sheets();
  check("only the visible pages are drawn",
        shown.length >= 4 && shown[0] && !shown[shown.length - 1], JSON.stringify(shown));
  await after_change(long, () => long.$eval(".page:last-child", (e) => e.scrollIntoView()));
  check("a page scrolled to is drawn", (await sheets()).at(-1));

  // Once the rest of the glyph data is in, the page works offline.
  await long.bringToFront();
  await long.waitForFunction(() => document.body.dataset.offline === "ready", { timeout: 120000 });
  await long.setOfflineMode(true);
  await after_change(long, async () => {
    await long.focus("#text");
    await long.$eval("#text", (e) => e.setSelectionRange(0, 0));
    await long.keyboard.type("鬱");
  });
  const offline = await long.$eval(".page .sheet", (s) => s.innerHTML);
  check("offline once loaded, new letters are drawn",
        /id="g(gothic|mincho)-H-5D35"/.test(offline));
  await long.setOfflineMode(false);

  for (const p of [page, again, long]) {
    check("no script error and no request beyond the origin", p.errors.length === 0, p.errors.join("; "));
  }
} finally {
  await chromium.close();
  await server.close();
  if (!failures.length) rmSync(work, { recursive: true, force: true });
}
console.log(failures.length ? `${failures.length} failed (in ${work})` : "all passed");
process.exit(failures.length ? 1 : 0);
