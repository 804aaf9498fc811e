#!/usr/bin/env python3
"""Compares the documents of the plain stdio port with those of snipt_seeded.

Usage: compare_with_port.py PRINTF_PORT SNIPT_SEEDED EXAMPLES_DIR

The port (bench/printf_port.cpp), the benchmark's baseline, writes the
documents again with printf; bench/run_benchmark.py holds it to snipt_seeded
before it times the two, and this test does so on every build: the random
inputs of compare_with_model.py, the sample texts, and the sample texts
twenty times over, pages after pages, under every combination of the two
build settings, with several seeds, on A4 without -f, which is all the port
writes. Exits 1 on the first difference.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_with_model import print_difference, random_inputs  # noqa: E402


def main():
    if len(sys.argv) != 4:
        print(__doc__.splitlines()[2], file=sys.stderr)
        return 2
    port, seeded, examples = sys.argv[1:]
    cases = list(random_inputs(300))
    for name in sorted(os.listdir(examples)):
        if name.endswith(".sjis"):
            with open(os.path.join(examples, name), "rb") as f:
                data = f.read()
            cases += [(seed, text) for seed in (0, 1, 65535) for text in (data, data * 20)]
    compared = 0
    for seed, data in cases:
        for vertical, portrait in ((0, 1), (1, 1), (0, 0), (1, 0)):
            arguments = [str(seed), str(vertical), str(portrait)]
            expected = subprocess.run([seeded, *arguments], input=data, capture_output=True,
                                      check=True).stdout
            got = subprocess.run([port, *arguments], input=data, capture_output=True,
                                 check=True).stdout
            compared += 1
            if got != expected:
                print_difference(f"seed {seed}, vertical {vertical}, portrait {portrait}, "
                                 f"input {data[:60]!r}", [("port", got), ("program", expected)])
                return 1
    print(f"{compared} documents of the port agree with snipt_seeded's")
    return 0


if __name__ == "__main__":
    sys.exit(main())
