#!/bin/sh
# Packs the build as a .deb and runs lintian on it: no error and no warning
# may be left; a tag that does not apply belongs in the package's overrides.
# Skipped where lintian is missing.
# Usage: lintian_test.sh BUILD_DIR
set -eu
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)

. "${0%/*}/../support/checks.sh"
need lintian lintian

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/package" > "$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; echo "lintian: cpack -G DEB failed" >&2; exit 1; }
# lintian warns on stderr when it runs as root, as it does in containers.
status=0
lintian --fail-on error,warning "$tmp"/package/*.deb > "$tmp/tags" 2> "$tmp/err" || status=$?
[ "$status" -eq 0 ] || fail "lintian exited with $status: $(cat "$tmp/err")"
[ ! -s "$tmp/tags" ] || fail "lintian tags:
$(cat "$tmp/tags")"

[ "$failures" -eq 0 ] || { echo "lintian: $failures checks failed" >&2; exit 1; }
echo "lintian: no error, no warning"
