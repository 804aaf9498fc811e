// What the tests and the benchmark in a browser share: the site served on
// 127.0.0.1 on a free port, and Debian's Chromium, headless, on a fresh
// profile, with nothing that would reach beyond this machine.
import { spawnSync } from "node:child_process";
import { createReadStream, existsSync, mkdtempSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve, sep } from "node:path";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".wasm": "application/wasm",
  ".txt": "text/plain; charset=utf-8",
  ".png": "image/png",
  ".svg": "image/svg+xml",
};

// Serves the files of root, and counts the bytes and requests served.
export function serve(site) {
  const root = resolve(site);
  const served = { bytes: 0, requests: 0, paths: [] };
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://x").pathname);
    const file = normalize(join(root, path === "/" ? "index.html" : path));
    let size = -1;
    try {
      if (file.startsWith(root + sep) && statSync(file).isFile()) size = statSync(file).size;
    } catch {
      size = -1;
    }
    if (size < 0) {
      response.writeHead(404).end();
      return;
    }
    served.bytes += size;
    served.requests++;
    served.paths.push(path);
    response.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream",
                              "Content-Length": size, "Cache-Control": "no-cache" });
    createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      resolve({ url: `http://127.0.0.1:${server.address().port}`, served,
                close: () => new Promise((done) => server.close(done)) });
    });
  });
}

const CHROMIUM = "/usr/bin/chromium";

// Ends the test as skipped (status 77) for a tool this machine lacks, or
// failed where SNIPT_REQUIRE_ALL_TOOLS is set, as CI sets it.
function missing(why) {
  if (process.env.SNIPT_REQUIRE_ALL_TOOLS) {
    console.error(`FAIL: ${why} (SNIPT_REQUIRE_ALL_TOOLS is set)`);
    process.exit(1);
  }
  console.error(`SKIP: ${why}`);
  process.exit(77);
}

// Chromium on a fresh profile; close() ends it and removes the profile.
// puppeteer-core is imported here, so that a test without it is skipped
// rather than failed at its first line.
export async function launch() {
  if (!existsSync(CHROMIUM)) missing(`${CHROMIUM} not found: install chromium`);
  let puppeteer;
  try {
    ({ default: puppeteer } = await import("puppeteer-core"));
  } catch {
    missing("puppeteer-core not found: run npm ci in web/");
  }
  const profile = mkdtempSync(join(tmpdir(), "snipt-chromium-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                `--user-data-dir=${profile}`, "--hide-scrollbars"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true,
                                           args, userDataDir: profile, protocolTimeout: 120000 });
  return { browser, close: async () => {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  } };
}

// The pages of a rendering by snipt-render at 96 dpi, as PNG files in dir,
// which is its temporary directory too: nothing another run does in /tmp
// comes near it.
export function reference_pages(render, document_path, dir, name) {
  const r = spawnSync(render, ["-j", "1", "-r", "96", "-o", join(dir, name + ".png"), document_path],
                      { env: { ...process.env, TMPDIR: dir } });
  if (r.status !== 0) throw new Error(`snipt-render: ${r.stderr}`);
}

// raster_compare.py on two PNGs: { ok, text }.
export function raster_compare(source_dir, reference, other) {
  const r = spawnSync("python3", [join(source_dir, "test/oracles/raster_compare.py"), reference, other]);
  return { ok: r.status === 0, text: (r.stdout.toString() + r.stderr.toString()).trim() };
}

export { tmpdir };
