// Makes docs/web-page.png, the README's picture of the web page: the first
// lines of the sample text at seed 7, in Chromium.
// Usage: node docs/make-web-screenshot.mjs SITE_DIR SOURCE_DIR
// (puppeteer-core from web/node_modules: npm ci in web/ first).
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { launch, serve } from "../web/test/browser.mjs";

const [site_dir, source_dir] = process.argv.slice(2);
if (!source_dir) {
  console.error("usage: node docs/make-web-screenshot.mjs SITE_DIR SOURCE_DIR");
  process.exit(2);
}
const sample = spawnSync("iconv", ["-f", "CP932", "-t", "UTF-8"],
                         { input: readFileSync(join(source_dir, "examples/kirinuki.sjis")) }).stdout.toString();
const text = sample.split("\n").slice(0, 3).join("\n");
const server = await serve(site_dir);
const chromium = await launch();
try {
  const page = await chromium.browser.newPage();
  await page.setViewport({ width: 960, height: 1000 });
  await page.goto(`${server.url}/#seed=7&text=${encodeURIComponent(text)}`);
  await page.waitForFunction(() => document.body.dataset.drawn, { timeout: 30000 });
  await page.screenshot({ path: join(source_dir, "docs/web-page.png") });
} finally {
  await chromium.close();
  await server.close();
}
