# What the shell tests share, sourced by each: a scratch directory in $tmp,
# removed on exit, failures counted by fail and expect_equal, so that a test
# reports every failed check before it exits, and the tools a test needs.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect_equal WHAT EXPECTED ACTUAL
expect_equal() {
  [ "$2" = "$3" ] || fail "$1: expected [$2], got [$3]"
}

# skip WHY: ends the test as skipped (status 77), for a tool or a file it
# needs that this machine lacks; where SNIPT_REQUIRE_ALL_TOOLS is set, as CI
# sets it, the test fails instead.
skip() {
  if [ -n "${SNIPT_REQUIRE_ALL_TOOLS:-}" ]; then
    echo "FAIL: $* (SNIPT_REQUIRE_ALL_TOOLS is set)" >&2
    exit 1
  fi
  echo "SKIP: $*" >&2
  exit 77
}

# need PROGRAM PACKAGE: skips the test when a program it runs is missing.
need() {
  command -v "$1" >/dev/null 2>&1 || skip "$1 not found: install $2"
}

# need_file FILE PACKAGE: skips the test when a file it reads is missing.
need_file() {
  [ -e "$1" ] || skip "$1 not found: install $2"
}
