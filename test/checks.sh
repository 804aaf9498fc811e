# What the shell tests share, sourced by each: a scratch directory in $tmp,
# removed on exit, and failures counted by fail and expect_equal, so that a
# test reports every failed check before it exits.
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

# need PROGRAM PACKAGE: stops the test when a program it runs is missing.
need() {
  command -v "$1" >/dev/null 2>&1 || { echo "$1 not found: install $2" >&2; exit 1; }
}
