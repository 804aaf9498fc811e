// The web page's speed over loopback, in Chromium on cold profiles: the
// time from the start of loading to the first collage drawn, the bytes
// served for it (the sample's first page), and a keystroke's time to the
// painted collage, for a text of 200 characters.
// Usage: node bench/web_benchmark.mjs SITE_DIR SOURCE_DIR [--rounds N]
// (puppeteer-core from web/node_modules: npm ci in web/ first).
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { launch, serve } from "../web/test/browser.mjs";

const [site_dir, source_dir] = process.argv.slice(2);
const rounds_at = process.argv.indexOf("--rounds");
const rounds = rounds_at > 0 ? Number(process.argv[rounds_at + 1]) : 7;
if (!source_dir) {
  console.error("usage: node bench/web_benchmark.mjs SITE_DIR SOURCE_DIR [--rounds N]");
  process.exit(2);
}

const median = (values) => {
  const v = [...values].sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};
const sample = spawnSync("iconv", ["-f", "CP932", "-t", "UTF-8"],
                         { input: readFileSync(join(source_dir, "examples/kirinuki.sjis")) }).stdout.toString();
const server = await serve(site_dir);

// Cold: a new browser and profile each round.
const first = [], bytes = [], requests = [];
const phases = {};
for (let r = 0; r < rounds; r++) {
  const chromium = await launch();
  const page = await chromium.browser.newPage();
  await page.setViewport({ width: 900, height: 1200 });
  server.served.bytes = 0;
  server.served.requests = 0;
  await page.goto(`${server.url}/#seed=7&text=${encodeURIComponent(sample)}`);
  await page.waitForFunction(() => document.body.dataset.drawn, { timeout: 30000 });
  bytes.push(server.served.bytes);
  requests.push(server.served.requests);
  first.push(await page.evaluate(() => Number(document.body.dataset.drawn)));
  // Where the time went: the page's own marks, and its modules loaded.
  const marks = await page.evaluate(() => ({
    "modules loaded": performance.getEntriesByType("navigation")[0].domContentLoadedEventEnd,
    ...Object.fromEntries(performance.getEntriesByType("mark").map((e) => [e.name, e.startTime])),
  }));
  for (const [name, at] of Object.entries(marks)) (phases[name] ??= []).push(at);
  await chromium.close();
}

// Warm: keystrokes into 200 characters of the sample, each timed from its
// input event to the frame painted after the collage was drawn.
const chromium = await launch();
const page = await chromium.browser.newPage();
await page.setViewport({ width: 900, height: 1200 });
const text = [...sample.replace(/\s+/g, "")].slice(0, 200).join("");
await page.goto(`${server.url}/#seed=7&text=${encodeURIComponent(text)}`);
await page.waitForFunction(() => document.body.dataset.drawn, { timeout: 30000 });
await new Promise((done) => setTimeout(done, 2500)); // past the prefetch's start
await page.evaluate(() => {
  window.repaints = [];
  let start = 0;
  document.addEventListener("beforeinput", () => { start = performance.now(); }, true);
  new MutationObserver(() => {
    if (!start || !document.body.dataset.drawn) return;
    const from = start;
    start = 0;
    // The frame's callbacks run before it is painted; a task after them
    // runs once it has been.
    requestAnimationFrame(() => setTimeout(() => window.repaints.push(performance.now() - from), 0));
  }).observe(document.body, { attributes: true, attributeFilter: ["data-drawn"] });
});
await page.focus("#text");
// At the start, so that every page changes, the one in view too.
await page.keyboard.press("Home");
const keys = 41;
for (let i = 0; i < keys; i++) {
  const count = i + 1;
  await page.keyboard.type(i % 2 ? "き" : "切");
  await page.waitForFunction((n) => window.repaints.length >= n, { timeout: 30000 }, count);
}
const repaints = await page.evaluate(() => window.repaints);
await chromium.close();
await server.close();

const ms = (v) => `${v.toFixed(1)} ms`;
console.log(`first collage from the start of loading, cold profile: median ${ms(median(first))} ` +
            `(min ${ms(Math.min(...first))}, max ${ms(Math.max(...first))}, ${rounds} rounds)`);
console.log("  of which, from the start of loading (medians): " +
            Object.entries(phases).map(([name, at]) => `${name} ${ms(median(at))}`).join(", "));
console.log(`bytes served for the sample's first page: median ${median(bytes)} ` +
            `(min ${Math.min(...bytes)}, max ${Math.max(...bytes)}) in ${median(requests)} requests`);
console.log(`keystroke to painted collage, 200 characters: median ${ms(median(repaints))} ` +
            `(max ${ms(Math.max(...repaints))}, ${repaints.length} keys)`);
