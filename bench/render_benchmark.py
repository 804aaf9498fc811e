#!/usr/bin/env python3
"""Whole-process benchmark of snipt-render on real Japanese text.

Usage: bench/render_benchmark.py BUILD_DIR [--rounds N] [--render PATH] [--skip-all-pairs]
                                 [--before PATH] [--limits-only]

BUILD_DIR holds snipt, sniptv and snipt-render (any build); --render times
another snipt-render (an older tree, say) on the same documents. The text
is the corpus of bench/run_benchmark.py, the Japanese manual pages of
section 1 in Shift-JIS, made in bench/corpus/ on the first run. Needs:
manpages-ja, ghostscript, the IPAex fonts and GNU time.

Prints pages per second to PDF and to PNG (150 dpi, in the renderer's
default number of processes), the time of a 29-page
document (the first 200 lines) over that of a one-line document (the first
line with ten double-byte characters or more), the size
of the vertical PDF of those 200 lines over the horizontal one, and the
peak resident memory of a render of N and of 2N pages, and (one round)
the time and memory of a PDF of every Shift-JIS pair, one a line (16,384
lines, 2,341 pages; a lead byte whose trail would be a line feed or Ctrl-Z
stands alone). Each other figure is the median of the rounds, the
commands run in turn. Exits 1 when a target is missed.

The speed of the outputs, on 143 pages (the first 1,000 lines): pages per
second and time a page of the PDF (one process), of PNG pages at 100 and
300 dpi with 1 and 8 processes (-j), of transparent PNG pages with 8 (when
the renderer's --help lists --transparent) and of SVG pages with 1 and 8,
and the speed-up of 8 processes over 1 at each resolution. --before PATH
times an older snipt-render (one without -j) on the PDF and the PNG pages
beside them, for the speed-up over it.

With --before, the figures of the renderer at the machine's limit too, each
in the default number of processes against the older one's default: the
CPU time a PNG page at 300 dpi takes (143 pages), the time of 1,000 pages
to PNG at 100 dpi, of 1,000 SVG pages against the older one's PDF of them,
of 10 pages against -j 1, and of the PDF of 1,000 pages against -j 1, with
its size against that of one process (the same document under another
%%Creator, which keeps it in one gs). --limits-only measures
just those.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

from run_benchmark import double_byte_characters, make_corpus, report_targets

TARGETS = {
    "29 pages / one line, time to PDF": ("<=", 3),
    "vertical PDF / horizontal PDF, 29 pages": ("<=", 1.5),
    "peak RSS, 202 pages / 101 pages, PDF": ("<=", 1.25),
    "peak RSS, 202 pages / 101 pages, PNG": ("<=", 1.25),
    "peak RSS, 2,341 pages / 101 pages, PDF": ("<=", 2),
    "143 pages, PNG 100 dpi, 8 processes / 1": (">=", 3.5),
    "143 pages, PNG 300 dpi, 8 processes / 1": (">=", 3.5),
    "PNG 300 dpi, CPU a page / before's": ("<=", 0.6),
    "1,000 pages, PNG 100 dpi, before's time / this": (">=", 1.2),
    "1,000 pages, SVG time / before's PDF": ("<=", 1.0),
    "10 pages, PNG 100 dpi, time / -j 1's": ("<=", 1.0),
    "1,000 pages, PDF, -j 1's time / this": (">=", 2.5),
    "1,000 pages, PDF size / one process's": ("<=", 1.1),
}

SPEED_PAGES = 143


def fail(message):
    print(f"render_benchmark: {message}", file=sys.stderr)
    sys.exit(2)


def document(program, lines, path):
    """The program's document of the given lines, written to path."""
    with open(path, "wb") as out:
        subprocess.run([program], input=b"".join(lines), stdout=out, check=True)
    return path


def all_pairs():
    """Every lead byte with every trail byte, a line each."""
    leads = list(range(0x80, 0xA0)) + list(range(0xE0, 0x100))
    return [bytes([lead]) + (b"" if trail in (0x0A, 0x1A) else bytes([trail])) + b"\n"
            for lead in leads for trail in range(256)]


def render(command, document_path, output):
    """Wall seconds, peak resident KiB (of the largest process, gs) and CPU
    seconds (of it and all its children) of one render; command is the
    program, or the program and its options."""
    command = [command] if isinstance(command, str) else command
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-o", report.name, "-f", "%M %U %S", *command, "-o",
                        output, document_path], check=True)
        seconds = time.perf_counter() - start
        kib, user, system = report.read().split()[-3:]
        return seconds, int(kib), float(user) + float(system)


def medians(jobs, rounds):
    """{name: (median seconds, median KiB, median CPU seconds)} of the jobs
    (name: (command, document, output)), run in turn round after round."""
    runs = {name: [] for name in jobs}
    for _ in range(rounds):
        for name, job in jobs.items():
            runs[name].append(render(*job))
    return {name: tuple(statistics.median(run[i] for run in r) for i in range(3))
            for name, r in runs.items()}


def limit_figures(snipt, render_command, before, lines, path, rounds, figures):
    """Times the renderer's default against before's on PNG pages, prints
    the figures and puts them into figures."""
    docs = {pages: document(snipt, lines[:count], path(f"limits-{pages}.ps"))
            for pages, count in (("143", 1000), ("1000", 7000), ("10", 63))}
    counts = {k: open(d, "rb").read().count(b"\n%%Page:") for k, d in docs.items()}
    jobs = {
        "300 dpi, 143 pages": ([render_command, "-r", "300"], docs["143"], path("l300.png")),
        "before: 300 dpi, 143 pages": ([before, "-r", "300"], docs["143"], path("b300.png")),
        "100 dpi, 1,000 pages": ([render_command, "-r", "100"], docs["1000"], path("l1k.png")),
        "before: 100 dpi, 1,000 pages": ([before, "-r", "100"], docs["1000"], path("b1k.png")),
        "SVG, 1,000 pages": ([render_command], docs["1000"], path("l1k.svg")),
        "before: PDF, 1,000 pages": ([before], docs["1000"], path("b1k.pdf")),
        "100 dpi, 10 pages": ([render_command, "-r", "100"], docs["10"], path("l10.png")),
        "100 dpi, 10 pages, -j 1": ([render_command, "-j", "1", "-r", "100"], docs["10"],
                                    path("l10j1.png")),
        "PDF, 1,000 pages": ([render_command], docs["1000"], path("l1k.pdf")),
        "PDF, 1,000 pages, -j 1": ([render_command, "-j", "1"], docs["1000"], path("l1kj1.pdf")),
    }
    t = medians(jobs, rounds)
    print(f"\nPNG and SVG in the default number of processes ({counts['143']}, {counts['1000']} and "
          f"{counts['10']} pages), median of {rounds} rounds, the commands in turn:")
    for name, (seconds, kib, cpu) in t.items():
        pages = counts["143" if "143" in name else "1000" if "1,000" in name else "10"]
        print(f"  {name:30} {seconds:7.2f} s {1000 * cpu / pages:7.1f} ms of CPU a page "
              f"{kib / 1024:7.1f} MiB peak")
    figures["PNG 300 dpi, CPU a page / before's"] = (
        t["300 dpi, 143 pages"][2] / t["before: 300 dpi, 143 pages"][2])
    figures["1,000 pages, PNG 100 dpi, before's time / this"] = (
        t["before: 100 dpi, 1,000 pages"][0] / t["100 dpi, 1,000 pages"][0])
    figures["1,000 pages, SVG time / before's PDF"] = (
        t["SVG, 1,000 pages"][0] / t["before: PDF, 1,000 pages"][0])
    figures["10 pages, PNG 100 dpi, time / -j 1's"] = (
        t["100 dpi, 10 pages"][0] / t["100 dpi, 10 pages, -j 1"][0])
    figures["1,000 pages, PDF, -j 1's time / this"] = (
        t["PDF, 1,000 pages, -j 1"][0] / t["PDF, 1,000 pages"][0])
    with open(docs["1000"], "rb") as merged_source:
        text = merged_source.read().replace(b"\n%%Creator: snipt", b"\n%%Creator: someone", 1)
    with open(path("limits-1000-one.ps"), "wb") as one:
        one.write(text)
    render(render_command, path("limits-1000-one.ps"), path("l1k-one.pdf"))
    figures["1,000 pages, PDF size / one process's"] = (
        os.path.getsize(path("l1k.pdf")) / os.path.getsize(path("l1k-one.pdf")))


def processes(n):
    return "1 process" if n == 1 else f"{n} processes"


def speed_jobs(render_command, before, document_path, path):
    """The renders of the speed figures: {name: (command, document, output)}."""
    help_text = subprocess.run([render_command, "--help"], capture_output=True, text=True).stdout
    if "--jobs" not in help_text:
        fail(f"{render_command} has no -j; time it with --before")
    jobs = {"PDF": ([render_command], "143.pdf")}
    for dpi in (100, 300):
        for workers in (1, 8):
            jobs[f"PNG {dpi} dpi, {processes(workers)}"] = (
                [render_command, "-j", str(workers), "-r", str(dpi)], f"{dpi}-{workers}.png")
        if "--transparent" in help_text:
            jobs[f"transparent PNG {dpi} dpi, 8 processes"] = (
                [render_command, "--transparent", "-j", "8", "-r", str(dpi)], f"t{dpi}.png")
    for workers in (1, 8):
        jobs[f"SVG, {processes(workers)}"] = ([render_command, "-j", str(workers)],
                                             f"svg-{workers}.svg")
    if before:
        jobs["before: PDF"] = ([before], "before.pdf")
        for dpi in (100, 300):
            jobs[f"before: PNG {dpi} dpi"] = ([before, "-r", str(dpi)], f"before-{dpi}.png")
    return {name: (command, document_path, path(output)) for name, (command, output) in jobs.items()}


def report_speed(t, figures):
    """Prints the speed figures of t (the medians of speed_jobs) and puts
    the speed-ups with targets into figures."""
    print(f"\n{SPEED_PAGES} pages (the first 1,000 lines), median of the rounds:")
    for name, (seconds, kib, _) in t.items():
        print(f"  {name:38} {seconds:7.2f} s {SPEED_PAGES / seconds:7.1f} pages/s "
              f"{1000 * seconds / SPEED_PAGES:7.1f} ms a page {kib / 1024:7.1f} MiB peak")
    if not any(name.startswith("transparent") for name in t):
        print("  transparent PNG: not measured, this snipt-render has no --transparent")
    for dpi in (100, 300):
        one, eight = t[f"PNG {dpi} dpi, 1 process"][0], t[f"PNG {dpi} dpi, 8 processes"][0]
        figures[f"{SPEED_PAGES} pages, PNG {dpi} dpi, 8 processes / 1"] = one / eight
        if f"before: PNG {dpi} dpi" in t:
            print(f"  PNG {dpi} dpi, 8 processes: {t[f'before: PNG {dpi} dpi'][0] / eight:.2f} "
                  f"times as fast as before")
    if "before: PDF" in t:
        print(f"  PDF: time {t['PDF'][0] / t['before: PDF'][0]:.2f} of before's")
    print(f"  SVG: 8 processes {t['SVG, 1 process'][0] / t['SVG, 8 processes'][0]:.2f} times "
          f"as fast as 1")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--render", help="the snipt-render to time (default: BUILD_DIR's)")
    parser.add_argument("--skip-all-pairs", action="store_true",
                        help="leave out the 2,341 pages (for a renderer that takes minutes)")
    parser.add_argument("--before", help="an older snipt-render for the speed figures' baseline")
    parser.add_argument("--limits-only", action="store_true",
                        help="only the figures against --before of PNG in the default processes")
    args = parser.parse_args()
    if args.limits_only and not args.before:
        fail("--limits-only needs --before")

    build = os.path.abspath(args.build_dir)
    snipt, sniptv = os.path.join(build, "snipt"), os.path.join(build, "sniptv")
    render_command = os.path.abspath(args.render or os.path.join(build, "snipt-render"))
    for program in (snipt, sniptv, render_command):
        if not os.access(program, os.X_OK):
            fail(f"{program} is missing")
    if not os.access("/usr/bin/time", os.X_OK):
        fail("/usr/bin/time is missing: apt-get install time")

    lines = open(make_corpus(), "rb").read().splitlines(keepends=True)
    figures = {}
    before = os.path.abspath(args.before) if args.before else None
    nproc = subprocess.run(["nproc"], capture_output=True, text=True).stdout.strip()
    if args.limits_only:
        print(f"snipt-render: {render_command}, before: {before}")
        print(f"machine: {nproc} cores (nproc), load {open('/proc/loadavg').read().split()[0]}")
        with tempfile.TemporaryDirectory() as work:
            limit_figures(snipt, render_command, before, lines, lambda name: os.path.join(work, name),
                          args.rounds, figures)
        print(f"load at the end {open('/proc/loadavg').read().split()[0]}")
        return report_targets(figures, {k: TARGETS[k] for k in figures})
    with tempfile.TemporaryDirectory() as work:
        def path(name):
            return os.path.join(work, name)
        # A page holds seven lines: 1 + lines div 7 pages.
        first = next(line for line in lines if double_byte_characters(line) >= 10)
        one = document(snipt, [first], path("one.ps"))
        short = document(snipt, lines[:200], path("29.ps"))
        short_v = document(sniptv, lines[:200], path("29v.ps"))
        n = document(snipt, lines[:700], path("101.ps"))
        two_n = document(snipt, lines[:1407], path("202.ps"))
        t = medians({
            "one line, PDF": (render_command, one, path("one.pdf")),
            "29 pages, PDF": (render_command, short, path("29.pdf")),
            "29 pages, sniptv, PDF": (render_command, short_v, path("29v.pdf")),
            "101 pages, PDF": (render_command, n, path("101.pdf")),
            "202 pages, PDF": (render_command, two_n, path("202.pdf")),
            "101 pages, PNG": (render_command, n, path("101.png")),
            "202 pages, PNG": (render_command, two_n, path("202.png")),
        }, args.rounds)
        if not args.skip_all_pairs:
            pairs = document(snipt, all_pairs(), path("pairs.ps"))
            t.update(medians({"2,341 pages, PDF": (render_command, pairs, path("pairs.pdf"))}, 1))
        sizes = {name: os.path.getsize(path(name)) for name in ("29.pdf", "29v.pdf")}
        speed_doc = document(snipt, lines[:1000], path("143.ps"))
        pages = open(speed_doc, "rb").read().count(b"\n%%Page:")
        if pages != SPEED_PAGES:
            fail(f"the first 1,000 lines make {pages} pages, not {SPEED_PAGES}")
        speed = medians(speed_jobs(render_command, before, speed_doc, path), args.rounds)
        if before:
            limit_figures(snipt, render_command, before, lines, path, args.rounds, figures)

    print(f"snipt-render: {render_command}")
    load = open("/proc/loadavg").read().split()[0]
    print(f"machine: {nproc} cores (nproc), load {load}")
    print(f"\nmedian of {args.rounds} rounds:")
    for name, (seconds, kib, _) in t.items():
        print(f"  {name:24} {seconds:8.2f} s  {kib / 1024:7.1f} MiB peak")
    print(f"\n  to PDF {202 / t['202 pages, PDF'][0]:6.1f} pages/s, "
          f"to PNG at 150 dpi {202 / t['202 pages, PNG'][0]:6.1f} pages/s (202 pages)")
    print(f"  29-page PDFs: snipt {sizes['29.pdf']:,} bytes, sniptv {sizes['29v.pdf']:,} bytes")

    figures["29 pages / one line, time to PDF"] = t["29 pages, PDF"][0] / t["one line, PDF"][0]
    figures["vertical PDF / horizontal PDF, 29 pages"] = sizes["29v.pdf"] / sizes["29.pdf"]
    for kind in ("PDF", "PNG"):
        figures[f"peak RSS, 202 pages / 101 pages, {kind}"] = (
            t[f"202 pages, {kind}"][1] / t[f"101 pages, {kind}"][1])
    if not args.skip_all_pairs:
        figures["peak RSS, 2,341 pages / 101 pages, PDF"] = (
            t["2,341 pages, PDF"][1] / t["101 pages, PDF"][1])
    report_speed(speed, figures)

    return report_targets(figures, TARGETS)


if __name__ == "__main__":
    sys.exit(main())
