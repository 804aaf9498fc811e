"""What a test needs from outside the build: a missing program, file or
module skips the test with status 77, which ctest counts as skipped; where
SNIPT_REQUIRE_ALL_TOOLS is set, as CI sets it, the test fails instead."""
import importlib.util
import os
import shutil
import sys

SKIPPED = 77


def skip(why):
    if os.environ.get("SNIPT_REQUIRE_ALL_TOOLS"):
        print(f"FAIL: {why} (SNIPT_REQUIRE_ALL_TOOLS is set)", file=sys.stderr)
        sys.exit(1)
    print(f"SKIP: {why}", file=sys.stderr)
    sys.exit(SKIPPED)


def need_program(name, package):
    if shutil.which(name) is None:
        skip(f"{name} not found: install {package}")


def need_file(path, package):
    if not os.path.exists(path):
        skip(f"{path} not found: install {package}")


def need_module(name, package):
    if importlib.util.find_spec(name) is None:
        skip(f"{name} not found for {sys.executable}: install {package}")
