#!/bin/sh
# The folders of the programs' code are layers, each resting on the ones
# before it: base, text, render, driver. A source may include headers of its
# own folder and of the folders below it; a test beside the code may also
# include the helpers in test/. Reports every include that goes upward, and
# first makes sure that it would catch one.
# Usage: include_layers_test.sh SOURCE_DIR
set -eu
[ $# -eq 1 ] || { echo "usage: $0 SOURCE_DIR" >&2; exit 2; }
source=$(cd "$1" && pwd)

. "${0%/*}/checks.sh"

layers="base text render driver snipt_render"

# upward_includes DIR: "file: header" for each include in the layers of the
# tree in DIR that goes upward, or outside the layers.
upward_includes() {
  (cd "$1" && find $layers -name '*.h' -o -name '*.cpp' | sort | xargs awk -v layers="$layers" '
    BEGIN { n = split(layers, order, " "); for (i = 1; i <= n; i++) rank[order[i]] = i }
    FNR == 1 {
      split(FILENAME, part, "/")
      own = rank[part[1]]
      is_test = FILENAME ~ /_test\.cpp$/
    }
    /^[ \t]*#[ \t]*include[ \t]*"/ {
      header = $0
      sub(/^[^"]*"/, "", header)
      sub(/".*/, "", header)
      folder = header
      sub(/\/.*/, "", folder)
      if ((folder in rank) ? rank[folder] <= own : is_test && folder == "test") next
      print FILENAME ": " header
    }')
}

# The check itself, on a tree with a known answer.
for layer in $layers test; do mkdir -p "$tmp/tree/$layer"; done
printf '#include "render/line.h"\n#include "base/output.h"\n' > "$tmp/tree/text/shift_jis.h"
printf '#include "text/shift_jis.h"\n' > "$tmp/tree/render/line.h"
printf '#include "render/line.h"\n#include "test/test_support.h"\n' > "$tmp/tree/render/line_test.cpp"
printf '#  include "test/test_support.h"\n' > "$tmp/tree/driver/document.cpp"
printf '#include "driver/document.h"\n' > "$tmp/tree/base/output.cpp"
expect_equal "upward includes of the planted tree" \
  "base/output.cpp: driver/document.h
driver/document.cpp: test/test_support.h
text/shift_jis.h: render/line.h" "$(upward_includes "$tmp/tree")"

found=$(upward_includes "$source")
[ -z "$found" ] || fail "includes that go upward:
$found"

[ "$failures" -eq 0 ]
