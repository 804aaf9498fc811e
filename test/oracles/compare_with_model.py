#!/usr/bin/env python3
"""Compares the documents of snipt_seeded with those of the reference model.

Usage: compare_with_model.py SNIPT_SEEDED EXAMPLES_DIR

Random byte inputs, weighted toward the bytes the reader and the scanner
treat specially, and the sample texts, under every combination of the two
build settings, with and without -f, on the papers, and several seeds. Exits 1 on the
first difference.
"""
import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference_model  # noqa: E402

SPECIAL = [0x00, 0x09, 0x0A, 0x0D, 0x1A, 0x20, 0x22, 0x27, 0x40, 0x7E, 0x7F, 0x80,
           0x81, 0x82, 0x9E, 0x9F, 0xA0, 0xB1, 0xB3, 0xB6, 0xCA, 0xDE, 0xDF, 0xE0,
           0xEF, 0xF0, 0xFC, 0xFF]


def random_inputs(count):
    rng = random.Random(20261220)
    for _ in range(count):
        size = rng.randrange(0, 400)
        data = bytes(rng.choice(SPECIAL) if rng.random() < 0.35 else rng.randrange(256)
                     for _ in range(size))
        if rng.random() < 0.7:
            data = data.replace(b"\x1a", b"")
        yield rng.randrange(65536), data


def print_difference(case, documents):
    """Prints where two documents, each (name, bytes), first differ."""
    (_, first), (_, second) = documents
    at = next((i for i, (a, b) in enumerate(zip(first, second)) if a != b),
              min(len(first), len(second)))
    print(f"difference at byte {at}: {case}")
    for name, document in documents:
        print(f"  {name + ':':9}{document[max(0, at - 80):at + 80]!r}")


def main():
    seeded, examples = sys.argv[1], sys.argv[2]
    cases = list(random_inputs(300))
    for name in sorted(os.listdir(examples)):
        if name.endswith(".sjis"):
            with open(os.path.join(examples, name), "rb") as f:
                data = f.read()
            cases += [(seed, data) for seed in (0, 1, 65535)]
    # With and without -f, every paper on the sample texts and on a tenth of
    # the random inputs.
    compared = 0
    for k, (seed, data) in enumerate(cases):
        papers = sorted(reference_model.PAPERS) if k % 10 == 0 or k >= 300 else ["a4"]
        for vertical, portrait, paper, full_width in ((v, p, paper, f) for v in (0, 1)
                                                      for p in (0, 1) for paper in papers
                                                      for f in (0, 1)):
            compared += 1
            expected = reference_model.render(data, seed, vertical, portrait, paper, full_width)
            got = subprocess.run([seeded, str(seed), str(vertical), str(portrait), paper,
                                  str(full_width)],
                                 input=data, capture_output=True, check=True).stdout
            if got != expected:
                print_difference(f"seed {seed}, vertical {vertical}, portrait {portrait}, "
                                 f"paper {paper}, full width {full_width}, input {data[:60]!r}",
                                 [("program", got), ("model", expected)])
                return 1
    print(f"{compared} documents agree with the model")
    return 0


if __name__ == "__main__":
    sys.exit(main())
