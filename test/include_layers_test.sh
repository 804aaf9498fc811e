#!/bin/sh
# The folders of the programs' code are layers, each resting on the ones
# before it: base, text, postscript, driver. A source may include headers of its
# own folder and of the folders below it; a test beside the code may also
# include the helpers in test/. snipt_render/ takes nothing of the filters
# but the format's vocabulary, postscript/format.h. Reports every include
# that goes upward or, from snipt_render/, into the filters, and
# every name of the document's procedure set (sf, chp, showpage, setgray,
# ...) in a string literal of base/, text/ and driver/, which leave all of
# the PostScript to postscript/, and every header name or function name
# that two files of the layers share; first makes sure that it would catch
# each of these. Given nm and the layers' libraries, lowest first, also
# reports every symbol a library needs that one above it defines: a call
# upward, which a static link may let through when the program pulls in
# the callee anyway.
# Usage: include_layers_test.sh SOURCE_DIR [NM LIBRARY...]
set -eu
[ $# -eq 1 ] || [ $# -ge 3 ] || { echo "usage: $0 SOURCE_DIR [NM LIBRARY...]" >&2; exit 2; }
source=$(cd "$1" && pwd)
shift

. "${0%/*}/support/checks.sh"

layers="base text postscript driver snipt_render"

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
      if (folder in rank) {
        from_renderer = part[1] == "snipt_render" && folder != "snipt_render" && !is_test
        if (rank[folder] <= own && (!from_renderer || header == "postscript/format.h")) next
      } else if (is_test && folder == "test") {
        next
      }
      print FILENAME ": " header
    }')
}

# The check itself, on a tree with a known answer.
for layer in $layers test; do mkdir -p "$tmp/tree/$layer"; done
printf '#include "postscript/line.h"\n#include "base/output.h"\n' > "$tmp/tree/text/shift_jis.h"
printf '#include "text/shift_jis.h"\n' > "$tmp/tree/postscript/line.h"
printf '#include "postscript/line.h"\n#include "test/test_support.h"\n' > "$tmp/tree/postscript/line_test.cpp"
printf '#  include "test/test_support.h"\n' > "$tmp/tree/driver/document.cpp"
printf '#include "driver/document.h"\n' > "$tmp/tree/base/output.cpp"
printf '#include "postscript/format.h"\n#include "postscript/paper.h"\n' > "$tmp/tree/snipt_render/scan.cpp"
printf '#include "postscript/paper.h"\n#include "test/support/render.h"\n' > "$tmp/tree/snipt_render/scan_test.cpp"
expect_equal "upward includes of the planted tree" \
  "base/output.cpp: driver/document.h
driver/document.cpp: test/test_support.h
snipt_render/scan.cpp: postscript/paper.h
text/shift_jis.h: postscript/line.h" "$(upward_includes "$tmp/tree")"

# string_literals FILE...: "file:line: text" for each string literal, its
# escapes (\n, \") turned into spaces, the line that of the literal's end.
# Comments, character literals and include lines are skipped; a raw string
# may span lines.
string_literals() {
  awk '
    FNR == 1 || state == "line comment" { state = "code" }
    state == "code" && /^[ \t]*#[ \t]*include/ { next }
    {
      line = $0
      for (i = 1; i <= length(line); i++) {
        c = substr(line, i, 1)
        if (state == "block comment") {
          if (substr(line, i, 2) == "*/") { state = "code"; i++ }
        } else if (state == "raw") {
          if (substr(line, i, length(raw_end)) == raw_end) {
            print FILENAME ":" FNR ": " text
            state = "code"
            i += length(raw_end) - 1
          } else {
            text = text c
          }
        } else if (state == "string") {
          if (c == "\\") { text = text " "; i++ }
          else if (c == "\"") { print FILENAME ":" FNR ": " text; state = "code" }
          else text = text c
        } else if (state == "char") {
          if (c == "\\") i++
          else if (c == "\047") state = "code"
        } else if (substr(line, i, 2) == "//") {
          state = "line comment"
          break
        } else if (substr(line, i, 2) == "/*") {
          state = "block comment"
          i++
        } else if (c == "R" && substr(line, i + 1, 1) == "\"" && substr(line, i - 1, 1) !~ /[A-Za-z0-9_]/) {
          rest = substr(line, i + 2)
          delimiter = substr(rest, 1, index(rest, "(") - 1)
          raw_end = ")" delimiter "\""
          text = ""
          state = "raw"
          i += 2 + length(delimiter)
        } else if (c == "\"") {
          text = ""
          state = "string"
        } else if (c == "\047") {
          state = "char"
        }
      }
      if (state == "raw") text = text " "
    }' "$@"
}

# postscript_names PROLOG_SOURCE FORMAT_HEADER: the names the procedure set
# defines and the operators it binds them to, and the one-word lines of
# FORMAT_HEADER, the page's frame (save, restore, ...), one a line. The
# one-letter ones are left out, as "%s" or "e.g." would match them.
postscript_names() {
  {
    string_literals "$1" | sed 's/^[^ ]* //' | grep -o '/[A-Za-z][A-Za-z0-9]*' | cut -c2-
    sed -n 's/.*_line = "\([A-Za-z][A-Za-z0-9]*\)";$/\1/p' "$2"
  } | awk 'length($0) > 1' | LC_ALL=C sort -u
}

# Names of the procedure set that are English words too, as the driver's
# messages and options use them: "line 3: ...", --landscape.
driver_words="landscape line"

# postscript_text NAMES DIR: "file:line: name" for each of the names in the
# file NAMES found as a word of a string literal in base/, text/ or driver/
# of the tree in DIR (in driver/, but for driver_words), and "file:line: %%"
# for each such literal that holds a DSC comment; the tests beside the code
# may use any text.
postscript_text() {
  (cd "$2" && find base text driver \( -name '*.h' -o -name '*.cpp' \) ! -name '*_test.cpp' |
    LC_ALL=C sort |
    while read -r file; do string_literals "$file"; done |
    awk -v driver_words="$driver_words" '
      BEGIN { n = split(driver_words, w, " "); for (i = 1; i <= n; i++) english[w[i]] = 1 }
      NR == FNR { name[$0] = 1; next }
      {
        place = $1
        in_driver = place ~ /^driver\//
        sub(/^[^ ]* /, "")
        if (index($0, "%%")) print place " %%"
        n = split($0, word, /[^A-Za-z0-9]+/)
        for (i = 1; i <= n; i++)
          if (word[i] in name && !(in_driver && word[i] in english)) print place " " word[i]
      }' "$1" -)
}

postscript_names "$source/postscript/prolog.cpp" "$source/postscript/format.h" > "$tmp/names"
for name in sf chp tr showpage setgray landscape save restore; do
  grep -qx "$name" "$tmp/names" ||
    fail "$name is not among the names found in postscript/prolog.cpp and format.h"
done

# The check itself, on a tree with a known answer.
mkdir -p "$tmp/ps/base" "$tmp/ps/text" "$tmp/ps/driver"
cat > "$tmp/ps/base/output.cpp" <<'END'
// "showpage" in a comment, and "sf" /* in another */
#include "postscript/showpage.h"
const char* a = "%s e.g. \tr";
const char b = '"'; /* "chp"
   "chp" */ const char* c = "grestore \"gs\"\r\nshowpage";
END
cat > "$tmp/ps/text/shift_jis.h" <<'END'
const char* d = R"x(line one
0.5 sg)x" "stroke";
END
printf 'const char* e = "chp";\n' > "$tmp/ps/text/shift_jis_test.cpp"
cat > "$tmp/ps/driver/page_layout.cpp" <<'END'
  out.put("%%Page: ? ", n, "\r\nlandscape\r\nsave\r\n");
  {'l', "landscape", false}, fprintf(stderr, "%s: line %d\n", program, n);
END
expect_equal "PostScript text of the planted tree" \
  "base/output.cpp:5: grestore
base/output.cpp:5: gs
base/output.cpp:5: showpage
driver/page_layout.cpp:1: %%
driver/page_layout.cpp:1: save
text/shift_jis.h:2: line
text/shift_jis.h:2: sg
text/shift_jis.h:2: stroke" "$(postscript_text "$tmp/names" "$tmp/ps")"

# twice_named DIR: "name: file file ..." for each header name that two
# headers of the layers in DIR share, and for each function defined outside
# an anonymous namespace in two of their sources (but main, each program's
# own), so that a name says which one is meant.
twice_named() {
  (cd "$1" && find $layers -name '*.h' | sed 's|.*/||' | LC_ALL=C sort | uniq -d |
    while read -r name; do echo "$name:" $(find $layers -name "$name" | LC_ALL=C sort); done)
  (cd "$1" && find $layers -name '*.cpp' ! -name '*_test.cpp' | LC_ALL=C sort | xargs awk '
      FNR == 1 { hidden = 0 }
      /^namespace[ \t]*\{/ { hidden = 1; next }
      /^}[ \t]*\/\/[ \t]*namespace[ \t]*$/ { hidden = 0; next }
      hidden || /^[ \t#\/}]/ || /^(static|namespace|using|template|struct|class|enum|constexpr|inline)[ \t]/ { next }
      match($0, /[A-Za-z_][A-Za-z0-9_:~]*\(/) && $0 !~ /;[ \t]*$/ {
        name = substr($0, RSTART, RLENGTH - 1)
        if (name != "main") print name " " FILENAME
      }' | LC_ALL=C sort -u |
    awk '$1 == last { files = files " " $2; ++n; next }
      { if (n > 1) print last ":" files; last = $1; files = " " $2; n = 1 }
      END { if (n > 1) print last ":" files }')
}

# The check itself, on a tree with a known answer.
for layer in $layers; do mkdir -p "$tmp/names_tree/$layer"; done
touch "$tmp/names_tree/driver/options.h" "$tmp/names_tree/snipt_render/options.h"
cat > "$tmp/names_tree/driver/run.cpp" <<'END'
namespace {
int run_program(int argc) { return argc; }
}  // namespace
int run_program(const build_settings& settings, const char* program,
                int fd) {
int main(int argc, char** argv) { return run(argc, argv); }
END
cat > "$tmp/names_tree/snipt_render/program.cpp" <<'END'
int run_program(int argc, char** argv) {
static int helper() { return 0; }
int main(int argc, char** argv) { return 0; }
END
printf 'void helper() {\n  if (x) return helper(y);\n' > "$tmp/names_tree/postscript/line.cpp"
expect_equal "names given twice in the planted tree" \
  "options.h: driver/options.h snipt_render/options.h
run_program: driver/run.cpp snipt_render/program.cpp" "$(twice_named "$tmp/names_tree")"

# upward_symbols NM LIBRARY...: "library: symbol" for each symbol that a
# library needs and a library after it defines (weak ones, as inline
# functions are, left out: every user has its own).
upward_symbols() {
  nm=$1
  shift
  i=0
  for library in "$@"; do
    i=$((i + 1))
    "$nm" -C --defined-only -g "$library" |
      awk '$2 ~ /^[TDBR]$/ { sub(/^[^ ]* [^ ]* /, ""); print }' | LC_ALL=C sort -u > "$tmp/defined.$i"
    "$nm" -C -u "$library" | awk '$1 == "U" { sub(/^ *U /, ""); print }' | LC_ALL=C sort -u \
      > "$tmp/needed.$i"
  done
  i=0
  for library in "$@"; do
    i=$((i + 1))
    j=0
    for above in "$@"; do
      j=$((j + 1))
      [ "$j" -gt "$i" ] || continue
      LC_ALL=C comm -12 "$tmp/needed.$i" "$tmp/defined.$j" | sed "s|^|${library##*/}: |"
    done
  done
}

# The check itself, on two planted libraries as nm would list them.
cat > "$tmp/nm" <<'END'
#!/bin/sh
case "$*" in
  *-u*low.a) printf 'low.o:\n                 U snipt::usage_text(char const*, bool)\n                 U memcpy\n' ;;
  *-u*high.a) printf 'high.o:\n                 U snipt::emit_prolog(snipt::output_buffer&)\n' ;;
  *low.a) printf 'low.o:\n0000000000000000 T snipt::emit_prolog(snipt::output_buffer&)\n' ;;
  *high.a) printf 'high.o:\n0000000000000000 T snipt::usage_text(char const*, bool)\n0000000000000040 W snipt::inline_one()\n' ;;
esac
END
chmod +x "$tmp/nm"
expect_equal "calls upward in the planted libraries" "low.a: snipt::usage_text(char const*, bool)" \
  "$(upward_symbols "$tmp/nm" "$tmp/low.a" "$tmp/high.a")"

found=$(upward_includes "$source")
[ -z "$found" ] || fail "includes that go upward:
$found"

found=$(postscript_text "$tmp/names" "$source")
[ -z "$found" ] || fail "PostScript text in base/, text/ or driver/, which leave it to postscript/:
$found"

found=$(twice_named "$source")
[ -z "$found" ] || fail "names given twice:
$found"

if [ $# -gt 0 ]; then
  found=$(upward_symbols "$@")
  [ -z "$found" ] || fail "calls that go up the layers:
$found"
fi

[ "$failures" -eq 0 ]
