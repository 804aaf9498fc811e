// The page: the text, the settings and the seed in the URL's fragment, the
// collage made by the filters' core (WebAssembly) as the user types, its
// visible pages drawn, and the downloads.
import { run_filter } from "./wasi.js";
import { draw_page, glyphs_of, paper_of, split_pages } from "./postscript.js";
import { GlyphStore } from "./glyphs.js";
import { pdf_of_pages } from "./pdf.js";

// The settings beyond the text, the direction, the seed and the paper: each
// a check box, its name in the fragment (name=1 when checked) and the
// filter's option it stands for, as { name, option, label }. An option the
// filters gain is one more entry.
const FLAGS = [
  { name: "landscape", option: "-l", label: "Landscape pages" },
  { name: "fullwidth", option: "-f", label: "Full-width letters (ASCII and half-width kana cut out too)" },
];

// The filters' papers (-p NAME) as [name, label], the first the one they
// lay out for without -p. In the fragment as paper=NAME, but for the first.
const PAPERS = [
  ["a4", "A4 (210 × 297 mm)"], ["a3", "A3 (297 × 420 mm)"], ["a5", "A5 (148 × 210 mm)"],
  ["b4", "B4 (257 × 364 mm)"], ["b5", "B5 (182 × 257 mm)"],
  ["letter", "Letter (8.5 × 11 in)"], ["legal", "Legal (8.5 × 14 in)"],
];
const DEFAULT_PAPER = PAPERS[0][0];

// The most text the page sets: its document, about 70 times as large, is
// held in memory whole.
export const MAX_TEXT_BYTES = 256 * 1024;

const $ = (id) => document.getElementById(id);
const store = new GlyphStore("glyphs/");
const modules = {};
const state = { text: "", seed: 0, vertical: false, paper: DEFAULT_PAPER, flags: {} };
let current = null; // { program, bytes, stderr, status, prolog, pages, paper, seed }
const drawn = []; // per page: the page text its sheet shows

function program_name() {
  return state.vertical ? "sniptv" : "snipt";
}

function module_of(name) {
  if (!modules[name]) {
    modules[name] = WebAssembly.compileStreaming(fetch(name + ".wasm"));
  }
  return modules[name];
}

// ---- The fragment: #seed=7&vertical=1&text=... -------------------------

function read_fragment() {
  const fields = {};
  for (const part of location.hash.replace(/^#/, "").split("&")) {
    const at = part.indexOf("=");
    if (at <= 0) continue;
    try {
      fields[part.slice(0, at)] = decodeURIComponent(part.slice(at + 1));
    } catch {
      // A malformed escape leaves that field out.
    }
  }
  const seed = Number(fields.seed);
  return {
    text: fields.text ?? null,
    seed: Number.isInteger(seed) && seed >= 0 ? seed % 65536 : null,
    vertical: fields.vertical === "1",
    paper: PAPERS.some(([name]) => name === fields.paper) ? fields.paper : DEFAULT_PAPER,
    flags: Object.fromEntries(FLAGS.map((f) => [f.name, fields[f.name] === "1"])),
  };
}

function fragment() {
  const parts = [`seed=${state.seed}`];
  if (state.vertical) parts.push("vertical=1");
  if (state.paper !== DEFAULT_PAPER) parts.push(`paper=${state.paper}`);
  for (const f of FLAGS) if (state.flags[f.name]) parts.push(`${f.name}=1`);
  parts.push("text=" + encodeURIComponent(state.text));
  return "#" + parts.join("&");
}

function random_seed() {
  return crypto.getRandomValues(new Uint16Array(1))[0];
}

// ---- The collage -------------------------------------------------------

function arguments_of() {
  const args = ["-u", "-w", "-s", String(state.seed)];
  if (state.paper !== DEFAULT_PAPER) args.push("-p", state.paper);
  for (const f of FLAGS) if (state.flags[f.name]) args.push(f.option);
  return args;
}

async function make_collage() {
  const name = program_name();
  const module = await module_of(name);
  const input = new TextEncoder().encode(state.text);
  performance.mark("core compiled");
  const result = run_filter(module, [name, ...arguments_of()], input);
  performance.mark("core run");
  const text = new TextDecoder("latin1").decode(result.stdout);
  const { prolog, pages } = split_pages(text);
  return { program: name, bytes: result.stdout, status: result.status,
           stderr: new TextDecoder().decode(result.stderr), prolog, pages,
           paper: paper_of(prolog), seed: state.seed };
}

function show_messages(collage) {
  const box = $("messages");
  const lines = collage.stderr.trim();
  box.className = lines ? "error" : "";
  box.textContent = lines;
}

function page_element(n) {
  const figure = document.createElement("div");
  figure.className = "page";
  figure.dataset.page = String(n);
  const sheet = document.createElement("div");
  sheet.className = "sheet";
  sheet.setAttribute("role", "img");
  const tools = document.createElement("div");
  tools.className = "tools";
  for (const kind of ["SVG", "PNG"]) {
    const b = document.createElement("button");
    b.type = "button";
    b.textContent = kind;
    b.dataset.download = kind.toLowerCase();
    tools.append(b);
  }
  figure.append(sheet, tools);
  observer.observe(figure);
  return figure;
}

function lay_out_pages(collage) {
  const list = $("pages");
  while (list.children.length > collage.pages.length) {
    observer.unobserve(list.lastElementChild);
    list.lastElementChild.remove();
    drawn.pop();
  }
  while (list.children.length < collage.pages.length) {
    list.append(page_element(list.children.length + 1));
    drawn.push(null);
  }
  const count = collage.pages.length;
  const { width, height } = collage.paper;
  [...list.children].forEach((figure, i) => {
    figure.style.maxWidth = `${width}px`;
    figure.querySelector(".sheet").style.aspectRatio = `${width} / ${height}`;
    figure.querySelector(".sheet").setAttribute("aria-label", `Page ${i + 1} of ${count}`);
    for (const b of figure.querySelectorAll("button")) {
      b.setAttribute("aria-label", `Download page ${i + 1} as ${b.textContent}`);
    }
  });
  list.setAttribute("aria-label", state.text.trim() ? state.text : "An empty collage");
  $("page-count").textContent = count === 1 ? "(1 page)" : `(${count} pages)`;
}

async function svg_of(collage, n) {
  const page = collage.pages[n - 1];
  const index = await store.load(glyphs_of(page));
  performance.mark("glyphs loaded");
  return draw_page(collage.prolog, page, (f, d, c) => store.path(f, d, c), index.em);
}

// The numbers of the pages in view or within a margin of it, by their place.
function visible_pages() {
  const margin = 200;
  const pages = [];
  [...$("pages").children].forEach((figure, i) => {
    const r = figure.getBoundingClientRect();
    if (r.bottom >= -margin && r.top <= innerHeight + margin) pages.push(i + 1);
  });
  return pages;
}

// Draws the visible pages whose text changed; the others are drawn when
// they come into view.
async function draw_visible() {
  const collage = current;
  for (const n of visible_pages()) {
    const page = collage.pages[n - 1];
    if (page === undefined || drawn[n - 1] === page) continue;
    const svg = await svg_of(collage, n);
    if (collage !== current) return;
    const sheet = $("pages").children[n - 1].querySelector(".sheet");
    sheet.innerHTML = svg;
    sheet.firstElementChild.setAttribute("aria-hidden", "true");
    drawn[n - 1] = page;
  }
  // What tests and the benchmark wait for: everything in view drawn.
  if (!pending) document.body.dataset.drawn = String(performance.now());
}

let pending = null;
// Makes the collage of the state and draws it; calls coming while one runs
// are folded into one more run after it.
function update() {
  if (pending) {
    pending.again = true;
    return pending.done;
  }
  const run = { again: false };
  pending = run;
  run.done = (async () => {
    do {
      run.again = false;
      history.replaceState(null, "", fragment());
      try {
        if (new TextEncoder().encode(state.text).length > MAX_TEXT_BYTES) {
          $("messages").className = "error";
          $("messages").textContent = `The text is longer than the page sets (${MAX_TEXT_BYTES / 1024} KB ` +
            "of UTF-8); snipt and sniptv on the command line take any length.";
          continue;
        }
        current = await make_collage();
        show_messages(current);
        lay_out_pages(current);
        await draw_visible();
      } catch (e) {
        // Nothing the page itself should meet; shown all the same.
        $("messages").className = "error";
        $("messages").textContent = `The collage could not be drawn: ${e.message}`;
      }
    } while (run.again);
    pending = null;
    document.body.dataset.drawn = String(performance.now());
  })();
  return run.done;
}

const observer = new IntersectionObserver(() => {
  if (current) draw_visible();
}, { rootMargin: "200px" });

// ---- Downloads -----------------------------------------------------------

function save(blob, name) {
  const url = URL.createObjectURL(blob);
  const a = document.createElement("a");
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

function base_name(collage) {
  return `${collage.program}-${collage.seed}`;
}

// The PNG of a page's SVG, width by height pixels.
export async function png_of_svg(svg, { width, height }) {
  const url = URL.createObjectURL(new Blob([svg], { type: "image/svg+xml" }));
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    canvas.getContext("2d").drawImage(image, 0, 0);
    return await new Promise((resolve) => canvas.toBlob(resolve, "image/png"));
  } finally {
    URL.revokeObjectURL(url);
  }
}

async function download_page(n, kind) {
  const collage = current;
  const svg = await svg_of(collage, n);
  if (kind === "svg") save(new Blob([svg], { type: "image/svg+xml" }), `${base_name(collage)}-${n}.svg`);
  else save(await png_of_svg(svg, collage.paper), `${base_name(collage)}-${n}.png`);
}

async function download_pdf() {
  const collage = current;
  const index = await store.load(collage.pages.flatMap((p) => [...glyphs_of(p)]));
  const pdf = pdf_of_pages(collage.prolog, collage.pages, (f, d, c) => store.path(f, d, c), index.em);
  save(new Blob([pdf], { type: "application/pdf" }), `${base_name(collage)}.pdf`);
}

// ---- Wiring --------------------------------------------------------------

function show_state() {
  $("text").value = state.text;
  $("seed").value = String(state.seed);
  document.querySelector(`input[name=direction][value=${state.vertical ? "vertical" : "horizontal"}]`).checked = true;
  $("paper").value = state.paper;
  for (const f of FLAGS) $("flag-" + f.name).checked = Boolean(state.flags[f.name]);
}

function take_fragment() {
  const f = read_fragment();
  state.text = f.text ?? state.text;
  state.seed = f.seed ?? (location.hash ? state.seed : random_seed());
  state.vertical = f.vertical;
  state.paper = f.paper;
  state.flags = f.flags;
  show_state();
}

// The paper's choices, and a check box for each of FLAGS after them.
function add_controls() {
  for (const [name, label] of PAPERS) $("paper").append(new Option(label, name));
  const after = document.querySelector(".paper");
  for (const f of [...FLAGS].reverse()) {
    const label = document.createElement("label");
    const box = document.createElement("input");
    box.type = "checkbox";
    box.id = "flag-" + f.name;
    box.addEventListener("change", () => {
      state.flags[f.name] = box.checked;
      update();
    });
    label.append(box, " " + f.label);
    after.after(label);
  }
}

function start() {
  add_controls();
  store.load_index();
  state.text = "雑誌の切り抜き文字で、手紙を書いてみませんか。";
  state.seed = random_seed();
  take_fragment();
  module_of(program_name());
  $("text").addEventListener("input", () => {
    state.text = $("text").value;
    update();
  });
  $("seed").addEventListener("input", () => {
    const seed = Number($("seed").value);
    if (!Number.isInteger(seed) || seed < 0 || seed > 65535) return;
    state.seed = seed;
    update();
  });
  $("new-seed").addEventListener("click", () => {
    state.seed = random_seed();
    show_state();
    update();
  });
  $("paper").addEventListener("change", () => {
    state.paper = $("paper").value;
    update();
  });
  for (const radio of document.querySelectorAll("input[name=direction]")) {
    radio.addEventListener("change", () => {
      state.vertical = radio.value === "vertical" && radio.checked;
      update();
    });
  }
  $("settings").addEventListener("submit", (e) => e.preventDefault());
  $("download-ps").addEventListener("click", () => {
    save(new Blob([current.bytes], { type: "application/postscript" }), `${base_name(current)}.ps`);
  });
  $("download-pdf").addEventListener("click", () => download_pdf());
  $("pages").addEventListener("click", (e) => {
    const kind = e.target.dataset && e.target.dataset.download;
    if (kind) download_page(Number(e.target.closest(".page").dataset.page), kind);
  });
  window.addEventListener("hashchange", () => {
    if (location.hash === fragment()) return;
    take_fragment();
    update();
  });
  // A moment after the first collage, so that it has the bandwidth first.
  update().then(() => setTimeout(prefetch_all, 1500));
}

// Once the first collage is shown, the rest of the glyph data and the other
// program, so that the page goes on working offline.
async function prefetch_all() {
  module_of(state.vertical ? "snipt" : "sniptv");
  const index = await store.load_index();
  for (const [set, pieces] of Object.entries(index.pieces)) {
    for (const piece of pieces) {
      const [row, k] = piece === "kana" ? ["21", 0] : piece.split("-");
      const code = row + (0x21 + 16 * Number(k)).toString(16).toUpperCase();
      await store.load([`${set}-${code}`]);
    }
  }
  document.body.dataset.offline = "ready";
}

start();
