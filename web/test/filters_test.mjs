// The filters built for WebAssembly against the native ones, byte for byte:
// standard output, standard error and exit status, through the page's own
// WASI runner.
// Usage: node filters_test.mjs NATIVE_DIR SITE_DIR SOURCE_DIR
import { spawnSync } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { run_filter } from "../site/wasi.js";

const [native_dir, site_dir, source_dir] = process.argv.slice(2);
if (!source_dir) {
  console.error("usage: node filters_test.mjs NATIVE_DIR SITE_DIR SOURCE_DIR");
  process.exit(2);
}

function converted(bytes, from, to) {
  const r = spawnSync("iconv", ["-c", "-f", from, "-t", to], { input: bytes, maxBuffer: 1 << 28 });
  return r.stdout;
}

function utf8_of_code_points(first, last, per_line) {
  let text = "";
  for (let c = first, n = 0; c <= last; c++) {
    if (c >= 0xd800 && c <= 0xdfff) continue;
    text += String.fromCodePoint(c);
    if (++n % per_line === 0) text += "\n";
  }
  return Buffer.from(text, "utf8");
}

// A slice of real text: the first Japanese manual pages, as UTF-8.
function manual_pages(count) {
  const dir = "/usr/share/man/ja/man1";
  const names = readdirSync(dir).filter((n) => n.endsWith(".gz")).sort().slice(0, count);
  return Buffer.concat(names.map((n) => spawnSync("zcat", [join(dir, n)]).stdout));
}

const sample = readFileSync(join(source_dir, "examples/kirinuki.sjis"));
const sample_utf8 = converted(sample, "CP932", "UTF-8");
const corpus_utf8 = manual_pages(6);
if (corpus_utf8.length < 10000) throw new Error("no manual pages: install manpages-ja");
const corpus = converted(corpus_utf8, "UTF-8", "CP932");
const every_code_point = utf8_of_code_points(0, 0x10ffff, 997);
const not_utf8 = Buffer.concat([Buffer.from("あい\nう"), Buffer.from([0xe3, 0x81]), Buffer.from("\nえ\n")]);
const cut_off = Buffer.concat([Buffer.from("あい\n"), Buffer.from([0xe3, 0x81])]);

const cases = [
  { name: "the sample", program: "snipt", args: ["-s", "7"], input: sample },
  { name: "the sample, vertical", program: "sniptv", args: ["-s", "7"], input: sample },
  { name: "the sample, wrapped", program: "snipt", args: ["-w", "-s", "7"], input: sample },
  { name: "the sample in UTF-8", program: "snipt", args: ["-u", "-w", "-s", "7"], input: sample_utf8 },
  { name: "the sample in UTF-8, vertical", program: "sniptv", args: ["-uw", "-s7"], input: sample_utf8 },
  { name: "the sample, landscape", program: "sniptv", args: ["-l", "-s", "9"], input: sample },
  { name: "full-width letters", program: "snipt", args: ["-u", "-w", "-f", "-s", "4"],
    input: Buffer.from("ASCII text, ｶﾀｶﾅ and 漢字: {~}\\\n") },
  { name: "full-width letters, vertical", program: "sniptv", args: ["-uwf", "-s4"], input: corpus_utf8 },
  { name: "letter paper", program: "snipt", args: ["-u", "-w", "-p", "letter", "-s", "5"], input: corpus_utf8 },
  { name: "B4 paper, landscape", program: "sniptv", args: ["-u", "-w", "-l", "-p", "b4", "-s", "6"],
    input: corpus_utf8 },
  { name: "an unknown paper", program: "snipt", args: ["-p", "a6"], input: sample },
  { name: "manual pages", program: "snipt", args: ["-s", "11"], input: corpus },
  { name: "manual pages in UTF-8", program: "snipt", args: ["-u", "-w", "-s", "11"], input: corpus_utf8 },
  { name: "manual pages, vertical", program: "sniptv", args: ["-u", "-w", "-s", "3"], input: corpus_utf8 },
  { name: "every code point", program: "snipt", args: ["-u", "-w", "-s", "1"], input: every_code_point },
  { name: "every code point, vertical", program: "sniptv", args: ["-u", "-s", "2"], input: every_code_point },
  { name: "not UTF-8", program: "snipt", args: ["-u", "-s", "1"], input: not_utf8 },
  { name: "cut off inside a sequence", program: "sniptv", args: ["-u", "-s", "1"], input: cut_off },
  { name: "UTF-8 without -u", program: "snipt", args: ["-s", "1"], input: sample_utf8 },
  { name: "the seed from SOURCE_DATE_EPOCH", program: "snipt", args: [], input: sample,
    env: ["SOURCE_DATE_EPOCH=1735689600"] },
  { name: "a malformed SOURCE_DATE_EPOCH", program: "snipt", args: [], input: sample,
    env: ["SOURCE_DATE_EPOCH=12x"] },
  { name: "an unknown option", program: "sniptv", args: ["-x"], input: sample },
  { name: "arguments", program: "snipt", args: ["-s", "1", "notes.sjis"], input: sample },
  { name: "--help", program: "sniptv", args: ["--help"], input: Buffer.alloc(0) },
  { name: "--version", program: "snipt", args: ["--version"], input: Buffer.alloc(0) },
  { name: "empty input", program: "snipt", args: ["-s", "1"], input: Buffer.alloc(0) },
];

const modules = {};
for (const program of ["snipt", "sniptv"]) {
  modules[program] = new WebAssembly.Module(readFileSync(join(site_dir, program + ".wasm")));
}

function first_difference(a, b) {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) if (a[i] !== b[i]) return i;
  return n;
}

let failed = 0;
for (const c of cases) {
  const env = c.env ?? [];
  const native = spawnSync(join(native_dir, c.program), c.args, {
    input: c.input,
    env: Object.fromEntries(env.map((e) => e.split(/=(.*)/s).slice(0, 2))),
    maxBuffer: 1 << 30,
  });
  const wasm = run_filter(modules[c.program], [c.program, ...c.args], c.input, env);
  const problems = [];
  if (wasm.status !== native.status) problems.push(`exit status ${wasm.status}, native ${native.status}`);
  for (const stream of ["stdout", "stderr"]) {
    const w = Buffer.from(wasm[stream]);
    if (!w.equals(native[stream])) {
      problems.push(`${stream} differs from byte ${first_difference(w, native[stream])} ` +
                    `(${w.length} bytes, native ${native[stream].length})`);
    }
  }
  if (native.stdout.length === 0 && !["an unknown option", "an unknown paper", "a malformed SOURCE_DATE_EPOCH"].includes(c.name)) {
    problems.push("the native program wrote nothing");
  }
  if (problems.length) {
    failed++;
    console.log(`FAIL ${c.name}: ${problems.join("; ")}`);
  } else {
    console.log(`ok   ${c.name}`);
  }
}
console.log(`${cases.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
