#!/usr/bin/env python3
"""Whole-process benchmark of snipt on real Japanese text.

Usage: bench/run_benchmark.py BUILD_DIR [--rounds N] [--skip-callgrind]

BUILD_DIR is a Release build with the tests and the benchmarks (it holds
snipt, test/snipt_seeded and bench/printf_port). The corpus is Debian's
manpages-ja, section 1, converted to Shift-JIS; it is made on the first run
in bench/corpus/, which git ignores. Needs: manpages-ja, valgrind, strace and
GNU time (apt-get install manpages-ja valgrind strace time).

Prints input and output MB/s, instructions per glyph and for a one-line
input under callgrind, the CPU time of snipt -u on the corpus in UTF-8
against iconv piped into snipt, peak resident memory on the corpus and on a single
line of 1 GiB, the sizes of the program's writes, and the time against cat
copying the same output, through a pipe to cat against straight to
/dev/null, and against the plain stdio port, the commands run in turn round
after round.
Exits 1 when a target is missed.
"""
import argparse
import glob
import gzip
import os
import re
import resource
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS_DIR = os.path.join(HERE, "corpus")
MAN_PAGES = "/usr/share/man/ja/man1"
SEED = "1"  # snipt_seeded's pinned seed; with "0 1" it is the snipt build
ONE_LINE = "日本語の一行\n".encode("shift_jis")

TARGETS = {
    "instructions per glyph": ("<=", 600),
    "instructions, one-line input (thousands)": ("<=", 250),
    "CPU of snipt -u / of iconv | snipt": ("<=", 1.5),
    "peak RSS, corpus (MiB)": ("<=", 8),
    "peak RSS, 1 GiB line (MiB)": ("<=", 8),
    "smallest write but the last (KiB)": (">=", 64),
    "time / cat of the output": ("<=", 3),
    "time through a pipe to cat / to /dev/null": ("<=", 3.5),
    "printf port time / snipt_seeded time": (">=", 15),
}


def fail(message):
    print(f"run_benchmark: {message}", file=sys.stderr)
    sys.exit(2)


def report_targets(figures, targets):
    """Prints each figure against its target; 1 when one is missed, else 0."""
    print("\nfigure                                         measured   target")
    missed = 0
    for name, value in figures.items():
        sense, limit = targets[name]
        met = value <= limit if sense == "<=" else value >= limit
        missed += not met
        print(f"  {name:42} {value:10.2f}   {sense} {limit:<5} {'met' if met else 'MISSED'}")
    return 1 if missed else 0


def make_corpus():
    """The Japanese manual pages of section 1 in Shift-JIS, without Ctrl-Z."""
    path = os.path.join(CORPUS_DIR, "manpages-ja.sjis")
    if os.path.exists(path):
        return path
    pages = sorted(glob.glob(os.path.join(MAN_PAGES, "*.gz")))
    if not pages:
        fail(f"no manual pages in {MAN_PAGES}: apt-get install manpages-ja")
    os.makedirs(CORPUS_DIR, exist_ok=True)
    utf8 = b"".join(gzip.open(p).read() for p in pages)
    # -c drops what Shift-JIS cannot hold; Ctrl-Z would end the input.
    sjis = subprocess.run(["iconv", "-f", "UTF-8", "-t", "SHIFT_JIS", "-c"], input=utf8,
                          capture_output=True).stdout
    with open(path + ".tmp", "wb") as f:
        f.write(sjis.replace(b"\x1a", b""))
    os.rename(path + ".tmp", path)
    return path


def double_byte_characters(data):
    """What the scanner places as glyphs: a lead byte and the byte after it,
    or a lead byte alone at the end of a line, up to a line's first zero
    byte."""
    pair = re.compile(rb"[\x80-\x9f\xe0-\xff].?", re.S)
    return sum(len(pair.findall(line.partition(b"\0")[0])) for line in data.split(b"\n"))


def run_timed(command, stdin_path, through_cat=False):
    """Wall seconds of one run, output to /dev/null, or through a pipe to
    cat and from there to /dev/null (command | cat > /dev/null)."""
    with open(stdin_path, "rb") as stdin:
        start = time.perf_counter()
        if not through_cat:
            subprocess.run(command, stdin=stdin, stdout=subprocess.DEVNULL, check=True)
            return time.perf_counter() - start
        writer = subprocess.Popen(command, stdin=stdin, stdout=subprocess.PIPE)
        reader = subprocess.Popen(["cat"], stdin=writer.stdout, stdout=subprocess.DEVNULL)
        writer.stdout.close()
        if writer.wait() != 0 or reader.wait() != 0:
            fail(f"{command[0]} | cat failed")
        return time.perf_counter() - start


def median_times(commands, rounds):
    """The median wall time of each command, the commands run in turn."""
    times = {name: [] for name in commands}
    for _ in range(rounds):
        for name, (command, stdin_path, *through_cat) in commands.items():
            times[name].append(run_timed(command, stdin_path, *through_cat))
    return {name: statistics.median(t) for name, t in times.items()}


def instructions(command, stdin_path):
    """Total instructions of a whole run under callgrind."""
    with open(stdin_path, "rb") as stdin:
        r = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"]
                           + command, stdin=stdin, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True, check=True)
    m = re.search(r"Collected : (\d+)", r.stderr)
    if m is None:
        fail("callgrind printed no total:\n" + r.stderr)
    return int(m.group(1))


def median_cpu_seconds(shell_command, rounds):
    """The median CPU time, user and system, of a shell command and all it
    starts, output to /dev/null."""
    times = []
    for _ in range(rounds):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        subprocess.run(["sh", "-c", shell_command + " > /dev/null"], check=True)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        times.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
    return statistics.median(times)


def peak_rss_kib(command, feed):
    """Peak resident memory of command, by GNU time, with feed(pipe) writing
    its input. time forks the program from a small process, so its figure is
    the program's own."""
    with tempfile.NamedTemporaryFile("r") as report:
        p = subprocess.Popen(["/usr/bin/time", "-o", report.name, "-f", "%M"] + command,
                             stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
        feed(p.stdin)
        p.stdin.close()
        if p.wait() != 0:
            fail(f"{command[0]} failed")
        return int(report.read().split()[-1])


def feed_file(path):
    def feed(pipe):
        with open(path, "rb") as f:
            while chunk := f.read(1 << 20):
                pipe.write(chunk)
    return feed


def feed_long_line(text):
    """A glyph, a zero byte, 1 GiB of the corpus's bytes without line ends
    or Ctrl-Z, and a line feed."""
    block = text.translate(None, b"\n\r\x1a")[: 1 << 20]
    block = (block * ((1 << 20) // len(block) + 1))[: 1 << 20]

    def feed(pipe):
        pipe.write(b"\x88\x9f\x00")
        for _ in range(1024):
            pipe.write(block)
        pipe.write(b"\n")
    return feed


def write_sizes(command, stdin_path):
    """The sizes of the program's writes to standard output, in order."""
    with tempfile.NamedTemporaryFile("r") as trace, open(stdin_path, "rb") as stdin:
        subprocess.run(["strace", "-e", "trace=write", "-e", "signal=none", "-o", trace.name]
                       + command, stdin=stdin, stdout=subprocess.DEVNULL, check=True)
        return [int(m.group(1)) for m in re.finditer(r"^write\(1, .*\) = (\d+)$",
                                                     trace.read(), re.M)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--skip-callgrind", action="store_true")
    args = parser.parse_args()

    build = os.path.abspath(args.build_dir)
    snipt = os.path.join(build, "snipt")
    seeded = os.path.join(build, "test", "snipt_seeded")
    port = os.path.join(build, "bench", "printf_port")
    for program in (snipt, seeded, port):
        if not os.access(program, os.X_OK):
            fail(f"{program} is missing: build {build} with the tests and the benchmarks")
    for tool in ("valgrind", "strace", "/usr/bin/time", "iconv"):
        if subprocess.run(["which", tool], capture_output=True).returncode != 0:
            fail(f"{tool} is missing: apt-get install valgrind strace time libc-bin")

    corpus = make_corpus()
    with open(corpus, "rb") as f:
        text = f.read()
    glyphs = double_byte_characters(text)
    output = os.path.join(CORPUS_DIR, "snipt-output.ps")
    with open(corpus, "rb") as stdin, open(output, "wb") as out:
        subprocess.run([snipt], stdin=stdin, stdout=out, check=True)
    output_bytes = os.path.getsize(output)

    seeded_command = [seeded, SEED, "0", "1"]
    port_command = [port, SEED, "0", "1"]
    with open(corpus, "rb") as stdin:
        seeded_output = subprocess.run(seeded_command, stdin=stdin, capture_output=True,
                                       check=True).stdout
    with open(corpus, "rb") as stdin:
        port_output = subprocess.run(port_command, stdin=stdin, capture_output=True,
                                     check=True).stdout
    if port_output != seeded_output:
        fail("the printf port's document differs from snipt_seeded's")
    placed = seeded_output.count(b"\r\ngs\r\n")
    if placed != glyphs:
        fail(f"{glyphs} double-byte characters in the input but {placed} glyphs placed")
    del seeded_output, port_output

    print(f"corpus: {corpus}")
    print(f"  {len(text):,} bytes, {glyphs:,} double-byte characters, "
          f"{output_bytes:,} bytes of output")
    nproc = subprocess.run(["nproc"], capture_output=True, text=True).stdout.strip()
    print(f"machine: {nproc} cores (nproc)")

    # Warm the page cache, so that cat reads memory as snipt does.
    median_times({"cat": (["cat", output], corpus)}, 2)
    t = median_times({
        "snipt": ([snipt], corpus),
        "snipt | cat": ([snipt], corpus, True),
        "cat": (["cat", output], corpus),
        "snipt_seeded": (seeded_command, corpus),
        "printf_port": (port_command, corpus),
    }, args.rounds)
    os.remove(output)  # 300 MB, needed only by cat

    figures = {}
    print(f"\ntimes, median of {args.rounds} rounds, output to /dev/null:")
    for name, seconds in t.items():
        print(f"  {name:14} {seconds * 1000:8.1f} ms")
    print(f"  input  {len(text) / t['snipt'] / 1e6:8.1f} MB/s")
    print(f"  output {output_bytes / t['snipt'] / 1e6:8.1f} MB/s")
    figures["time / cat of the output"] = t["snipt"] / t["cat"]
    figures["time through a pipe to cat / to /dev/null"] = t["snipt | cat"] / t["snipt"]
    figures["printf port time / snipt_seeded time"] = t["printf_port"] / t["snipt_seeded"]

    # The corpus in UTF-8, all of it text CP932 holds, read with -u and
    # through iconv: the two give one document.
    utf8 = os.path.join(CORPUS_DIR, "manpages-ja.utf8")
    subprocess.run(f"iconv -f CP932 -t UTF-8 < {corpus} > {utf8}", shell=True, check=True)
    direct = f"{snipt} -u -s 1 < {utf8}"
    piped = f"iconv -f UTF-8 -t CP932 < {utf8} | {snipt} -s 1"
    if (subprocess.run(direct, shell=True, capture_output=True, check=True).stdout
            != subprocess.run(piped, shell=True, capture_output=True, check=True).stdout):
        fail("snipt -u and iconv | snipt write different documents")
    cpu_direct = median_cpu_seconds(direct, args.rounds)
    cpu_piped = median_cpu_seconds(piped, args.rounds)
    os.remove(utf8)
    print(f"\nCPU, median of {args.rounds} rounds: snipt -u {cpu_direct * 1000:.1f} ms, "
          f"iconv | snipt {cpu_piped * 1000:.1f} ms")
    figures["CPU of snipt -u / of iconv | snipt"] = cpu_direct / cpu_piped

    if not args.skip_callgrind:
        figures["instructions per glyph"] = instructions(seeded_command, corpus) / glyphs
        # Starting the process, options and all, is most of a short run.
        with tempfile.NamedTemporaryFile("wb", dir=CORPUS_DIR) as line:
            line.write(ONE_LINE)
            line.flush()
            figures["instructions, one-line input (thousands)"] = (
                instructions([snipt, "-s", "1"], line.name) / 1e3)
        # The port takes twenty times as long under callgrind: a slice does.
        cut = text.index(b"\n", 1 << 19) + 1
        with tempfile.NamedTemporaryFile("wb", dir=CORPUS_DIR) as part:
            part.write(text[:cut])
            part.flush()
            per_glyph = instructions(port_command, part.name) / double_byte_characters(text[:cut])
        print(f"\nprintf port: {per_glyph:,.0f} instructions per glyph "
              f"(the first {cut:,} bytes of the corpus)")

    figures["peak RSS, corpus (MiB)"] = peak_rss_kib([snipt], feed_file(corpus)) / 1024
    start = time.perf_counter()
    figures["peak RSS, 1 GiB line (MiB)"] = peak_rss_kib([snipt], feed_long_line(text)) / 1024
    print(f"\n1 GiB line after a zero byte: {time.perf_counter() - start:.2f} s, through a pipe")

    sizes = write_sizes([snipt], corpus)
    print(f"\nwrites: {len(sizes)}, {sum(sizes):,} bytes, most {max(sizes) // 1024} KiB, "
          f"last {sizes[-1]:,} bytes")
    figures["smallest write but the last (KiB)"] = min(sizes[:-1]) / 1024

    return report_targets(figures, TARGETS)


if __name__ == "__main__":
    sys.exit(main())
