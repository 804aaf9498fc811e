#!/usr/bin/python3
"""Writes the UTF-8 -> CP932 table of the builds whose C library has no CP932.

Usage: make_cp932_table.py OUTPUT

The table is glibc's conversion (the iconv command, CP932) of every code
point beyond ASCII, as C++ initializers: the code points in order, and
beside each its CP932 code, one byte or a pair.
"""

import subprocess
import sys


def cp932_codes():
    """Code point -> CP932 bytes, for every code point beyond ASCII iconv converts."""
    points = [c for c in range(0x80, 0x110000) if not 0xD800 <= c <= 0xDFFF]
    # One character a line; no CP932 code beyond ASCII holds a line feed, and
    # -c leaves the line of a character without one empty.
    text = "\n".join(chr(c) for c in points).encode()
    out = subprocess.run(["iconv", "-c", "-f", "UTF-8", "-t", "CP932"], input=text,
                         capture_output=True, check=True).stdout.split(b"\n")
    if len(out) != len(points):
        sys.exit("make_cp932_table: iconv gave %d lines for %d code points"
                 % (len(out), len(points)))
    return {c: code for c, code in zip(points, out) if code}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_cp932_table.py OUTPUT")
    codes = cp932_codes()
    lines = ["// Made by text/make_cp932_table.py from iconv's CP932; do not edit."]
    lines.append("constexpr std::uint32_t table_code_points[] = {")
    lines += ["0x%X," % c for c in sorted(codes)]
    lines.append("};")
    lines.append("constexpr std::uint16_t table_codes[] = {")
    lines += ["0x%X," % int.from_bytes(codes[c], "big") for c in sorted(codes)]
    lines.append("};")
    with open(sys.argv[1], "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


main()
