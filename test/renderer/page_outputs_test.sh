#!/bin/sh
# Tests of snipt-render's page sets made in several processes (-j) and of
# its SVG pages, against the real Ghostscript, poppler and SVG renderers.
# Usage: page_outputs_test.sh CHECK SNIPT SNIPTV SNIPT_RENDER SOURCE_DIR
# CHECK is one of the checks below, each a function check_CHECK; the build
# reads the list from here.
set -eu
checks="workers font_tables worker_failure long_pdf svg_pages svg_renderers"
. "${0%/*}/render_checks.sh"

# long_doc PROGRAM OUT: PROGRAM's document of the sample four times, six
# pages.
long_doc() {
  for _ in 1 2 3 4; do cat "$sample"; done | "$1" > "$2"
}

# pages_of OUT.EXT: the pages OUT-*.EXT, in page order, with their sums.
pages_of() {
  base=${1%.*} ext=${1##*.}
  for page in $(cd "${base%/*}" && ls | grep -E "^${base##*/}-[0-9]+\.$ext\$" | sort -t- -k2 -n); do
    printf '%s %s\n' "$page" "$(cksum < "${base%/*}/$page")"
  done
}

# same_pages WHAT A.EXT B.EXT: the two sets have as many pages, each the same
# bytes (cmp).
same_pages() {
  a=${2%.*} b=${3%.*} ext=${2##*.}
  count_a=$(pages_of "$2" | wc -l) count_b=$(pages_of "$3" | wc -l)
  expect_equal "$1: pages" "$count_a" "$count_b"
  n=1
  while [ "$n" -le "$count_a" ]; do
    cmp -s "$a-$n.$ext" "$b-$n.$ext" || fail "$1: page $n differs"
    n=$((n + 1))
  done
}

# A gs that logs its runs in $work/gs-runs, first on the PATH: "tables"
# for the one that writes the font tables, "reads tables" for one given
# them, else "gs".
counting_gs() {
  mkdir -p "$work/counting"
  cat > "$work/counting/gs" <<EOF
#!/bin/sh
case " \$* " in
  *" -sSniptTablesOut="*) echo tables ;;
  *" -sSniptTables="*) echo reads tables ;;
  *) echo gs ;;
esac >> "$work/gs-runs"
exec $(command -v gs) "\$@"
EOF
  chmod +x "$work/counting/gs"
}

# gs_runs COMMAND...: the gs processes COMMAND started to render, not
# counting the one that writes the font tables.
gs_runs() {
  rm -f "$work/gs-runs"
  if PATH="$work/counting:$PATH" "$@"; then grep -c -v '^tables$' "$work/gs-runs"; else echo "failed"; fi
}

# tables_of_runs: how the gs of the last gs_runs came by the font tables.
tables_of_runs() {
  printf '%s writes, %s read\n' "$(grep -c '^tables$' "$work/gs-runs")" \
    "$(grep -c '^reads tables$' "$work/gs-runs")"
}

# The pages of several processes are the bytes of one process's, and the
# document is cut only where its pages stand alone.
check_workers() {
  need gs ghostscript
  need pdftocairo poppler-utils
  need script bsdutils
  counting_gs
  for program in "$snipt" "$sniptv"; do
    name=${program##*/}
    long_doc "$program" "$work/$name.ps"
    expect_equal "$name, -j 1: gs runs" 1 \
      "$(gs_runs "$render" -j 1 -r 30 -o "$work/$name-j1.png" "$work/$name.ps")"
    expect_equal "$name, -j 1: font tables" "0 writes, 0 read" "$(tables_of_runs)"
    expect_equal "$name, -j 3: gs runs" 3 \
      "$(gs_runs "$render" -j 3 -r 30 -o "$work/$name-j3.png" "$work/$name.ps")"
    expect_equal "$name, -j 3: font tables" "1 writes, 3 read" "$(tables_of_runs)"
    pages=$(grep -c '^%%Page:' "$work/$name.ps")
    [ "$pages" -ge 6 ] && [ "$pages" -lt 8 ] || fail "$name: $pages pages, not 6 or 7"
    expect_equal "$name: pages" "$pages" "$(pages_of "$work/$name-j1.png" | wc -l)"
    same_pages "$name: PNG, -j 3 against -j 1" "$work/$name-j1.png" "$work/$name-j3.png"
    # More processes than pages: a page each.
    expect_equal "$name, -j 8: gs runs" "$pages" \
      "$(gs_runs "$render" -j 8 -r 30 -o "$work/$name-j8.png" "$work/$name.ps")"
    same_pages "$name: PNG, -j 8 against -j 1" "$work/$name-j1.png" "$work/$name-j8.png"
    # From a pipe, which is read to its end before the document is cut.
    cat "$work/$name.ps" | "$render" -j 3 -r 30 -o "$work/$name-pipe.png" ||
      fail "$name: from a pipe"
    same_pages "$name: PNG from a pipe, -j 3 against -j 1" "$work/$name-j1.png" "$work/$name-pipe.png"
    "$render" -j 1 -o "$work/$name-j1.svg" "$work/$name.ps" || fail "$name: SVG, -j 1"
    # Each run's PDF goes to pdftocairo: no one PDF of the whole document.
    expect_equal "$name, SVG, -j 3: gs runs" 3 \
      "$(gs_runs "$render" -j 3 -o "$work/$name-j3.svg" "$work/$name.ps")"
    expect_equal "$name: SVG pages" "$pages" "$(pages_of "$work/$name-j1.svg" | wc -l)"
    same_pages "$name: SVG, -j 3 against -j 1" "$work/$name-j1.svg" "$work/$name-j3.svg"
  done
  # A document of another writer may carry state from page to page: one
  # process renders it.
  printf '%%!PS\n/n 0 def\n' > "$work/other.ps"
  for page in 1 2 3 4; do
    printf '%%%%Page: %d %d\n/n n 1 add def\n/Times-Roman findfont 40 scalefont setfont\n72 72 moveto n 2 string cvs show showpage\n' \
      "$page" "$page" >> "$work/other.ps"
  done
  expect_equal "another writer's document, -j 3: gs runs" 1 \
    "$(gs_runs "$render" -j 3 -r 20 -o "$work/other-j3.png" "$work/other.ps")"
  "$render" -j 1 -r 20 -o "$work/other-j1.png" "$work/other.ps"
  same_pages "another writer's document, -j 3 against -j 1" "$work/other-j1.png" "$work/other-j3.png"
  cat "$work/other.ps" | "$render" -j 3 -r 20 -o "$work/other-pipe.png" ||
    fail "another writer's document from a pipe"
  same_pages "another writer's document from a pipe" "$work/other-j1.png" "$work/other-pipe.png"
  # A document that claims snipt but is not in its frame: one process.
  while IFS=';' read -r what code; do
    awk -v code="$code" '/^%%Page:/ && ++n == 3 { print code "\r" } { print }' "$work/snipt.ps" \
      > "$work/lookalike.ps"
    expect_equal "$what, -j 3: gs runs" 1 \
      "$(gs_runs "$render" -j 3 -r 20 -o "$work/lookalike-j3.png" "$work/lookalike.ps")"
    "$render" -j 1 -r 20 -o "$work/lookalike-j1.png" "$work/lookalike.ps" || fail "$what, -j 1"
    same_pages "$what, -j 3 against -j 1" "$work/lookalike-j1.png" "$work/lookalike-j3.png"
  done <<'EOF_CASES'
state kept for later pages;/s { pop } def
a page comment in a string;(\r\n%%Page: ? 3\r\n) pop
an early trailer;%%Trailer\r\n%%Pages: 2\r\n%%EOF
EOF_CASES
  # Progress counts the pages of all processes, in one stream of lines.
  script -qec "\"$render\" -j 3 -r 20 -o \"$work/tty.png\" \"$work/snipt.ps\"" /dev/null \
    > "$work/tty" || fail "on a terminal: render failed"
  expect_equal "-j 3 on a terminal" \
    "$(for n in 1 2 3 4 5 6; do printf 'snipt-render: page %d of 6 ' "$n"; done)" \
    "$(tr -d '\r' < "$work/tty" | tr '\n' ' ')"
  # --max-pages counts over all processes.
  mkdir "$work/set"
  echo earlier > "$work/set/out-1.png"
  expect_stop "-j 3 --max-pages 4" "snipt-render: $work/snipt.ps: more than 4 pages (--max-pages)" \
    "$render" -j 3 --max-pages 4 -r 20 -o "$work/set/out.png" "$work/snipt.ps"
  expect_equal "-j 3 --max-pages 4: the earlier set" "out-1.png" "$(ls -A "$work/set")"
  "$render" -j 3 --max-pages "$(grep -c "^%%Page:" "$work/snipt.ps")" -r 20 -o "$work/all.png" "$work/snipt.ps" ||
    fail "-j 3 --max-pages N on N pages"
  # A snipt document that never ends stops at the limit, before it is all
  # read: its second page again and again.
  awk '/^%%Page:/ { n++ } n == 2' "$work/snipt.ps" > "$work/page.ps"
  set +e
  { awk '/^%%Page:/ { n++ } n < 2' "$work/snipt.ps"; while cat "$work/page.ps"; do :; done; } |
    timeout 120 "$render" -j 3 --max-pages 10 -r 20 -o "$work/set/out.png" 2> "$work/err"
  status=$?
  set -e
  expect_equal "endless pages, -j 3 --max-pages 10: exit status" 1 "$status"
  expect_equal "endless pages, -j 3 --max-pages 10: message" \
    "snipt-render: standard input: more than 10 pages (--max-pages)" "$(tail -n 1 "$work/err")"
  expect_equal "endless pages, -j 3 --max-pages 10: the earlier set" "out-1.png" "$(ls -A "$work/set")"
}

# second_gs PID: the gs of PID's second run, working in its own directory,
# once it has started; nothing when it has not within a minute.
second_gs() {
  for _ in $(seq 600); do
    for gs_pid in $(gs_children "$1"); do
      case $(readlink "/proc/$gs_pid/cwd" 2> /dev/null) in */worker-2) echo "$gs_pid"; return ;; esac
    done
    sleep 0.1
  done
}

# on_page_3 CODE: the document on standard input with CODE in the first
# line of its third page, which keeps it in snipt's frame.
on_page_3() {
  awk -v code="$1" '{ print } /^%%Page:/ { n++ } n == 3 && /^save/ && !done { print code "\r"; done = 1 }'
}

# A worker that fails, or is killed, ends the render with nothing replaced
# and no process, page or directory left.
# The workers draw with the font tables one gs wrote for them; tables that
# gs did not finish are left, and each worker works its own out.
check_font_tables() {
  need gs ghostscript
  long_doc "$sniptv" "$work/doc.ps"
  "$render" -j 1 -r 30 -o "$work/j1.png" "$work/doc.ps" || fail "-j 1"
  gs_program=$(command -v gs)
  while IFS='|' read -r what after same; do
    rm -rf "$work/planted" "$work/out"
    mkdir "$work/planted" "$work/out"
    cat > "$work/planted/gs" <<EOF
#!/bin/sh
case " \$* " in
  *" -sSniptTablesOut="*) $gs_program "\$@" || exit; $after ;;
  *" -sSniptTables="*) echo reads tables >> "$work/gs-runs" ;;
esac
exec $gs_program "\$@"
EOF
    chmod +x "$work/planted/gs"
    rm -f "$work/gs-runs"
    PATH="$work/planted:$PATH" "$render" -j 3 -r 30 -o "$work/out/p.png" "$work/doc.ps" \
      > "$work/err" 2>&1 || fail "$what: $(cat "$work/err")"
    expect_equal "$what: messages" "" "$(cat "$work/err")"
    if [ "$same" = same ]; then
      expect_equal "$what: workers given the tables" 0 "$(cat "$work/gs-runs" 2>/dev/null | wc -l)"
      same_pages "$what: against -j 1" "$work/j1.png" "$work/out/p.png"
    else
      expect_equal "$what: workers given the tables" 3 "$(cat "$work/gs-runs" | wc -l)"
      if cmp -s "$work/j1-1.png" "$work/out/p-1.png"; then fail "$what: page 1 as with -j 1"; fi
    fi
  done <<'EOF_CASES'
gs fails|echo 'Error: planted' >&2; exit 1|same
gs writes nothing|rm font_tables.ps; exit 0|same
tables cut short|truncate -s 1000 font_tables.ps; exit 0|same
an em box changed in the tables|sed -i 's,/EmBox \[880 -120 \],/EmBox [980 -20 ],g' font_tables.ps; exit 0|differ
EOF_CASES
}

check_worker_failure() {
  need gs ghostscript
  long_doc "$snipt" "$work/doc.ps"
  mkdir "$work/set" "$work/tmpdir"
  earlier() {
    rm -f "$work/set"/*
    for n in 1 2 3 4 5 6 7; do echo "earlier $n" > "$work/set/out-$n.png"; done
    pages_of "$work/set/out.png" > "$work/before"
  }
  expect_kept() {
    expect_equal "$1: the earlier set" "$(cat "$work/before")" "$(pages_of "$work/set/out.png")"
    expect_equal "$1: left beside it" "" "$(hidden "$work/set")"
    expect_equal "$1: left in TMPDIR" "" "$(ls -A "$work/tmpdir")"
  }
  # Page 3 of 6, in the second of three runs, raises an error.
  on_page_3 "nosuchoperator" < "$work/doc.ps" > "$work/third.ps"
  grep -q '^nosuchoperator' "$work/third.ps" || fail "no error put in page 3"
  earlier
  expect_stop "an error on page 3" "snipt-render: gs could not render $work/third.ps" \
    env TMPDIR="$work/tmpdir" "$render" -j 3 -r 20 -o "$work/set/out.png" "$work/third.ps"
  grep -q undefined "$work/err" || fail "an error on page 3: no Ghostscript message"
  expect_kept "an error on page 3"

  # Page 3 never ends: its gs is killed, or snipt-render is terminated.
  on_page_3 "{ } loop" < "$work/doc.ps" > "$work/endless.ps"
  # The limits hold for the processes together.
  on_page_3 "[ 1 1 100000 { pop 65535 string } for ]" < "$work/doc.ps" > "$work/greedy.ps"
  while IFS=';' read -r what option file message; do
    earlier
    # shellcheck disable=SC2086
    expect_stop "$what" "snipt-render: $work/$file: $message" \
      env TMPDIR="$work/tmpdir" timeout 120 "$render" -j 3 -r 20 $option -o "$work/set/out.png" \
      "$work/$file"
    expect_kept "$what"
  done <<EOF_CASES
-j 3 --timeout 2;--timeout 2;endless.ps;not rendered within 2 seconds (--timeout)
-j 3 --max-memory 300;--max-memory 300;greedy.ps;not rendered within 300 MiB (--max-memory)
EOF_CASES
  for what in "killed worker" "SIGTERM"; do
    earlier
    TMPDIR=$work/tmpdir "$render" -j 3 -r 20 -o "$work/set/out.png" "$work/endless.ps" \
      2> "$work/err" &
    pid=$!
    victim=$(second_gs "$pid")
    [ -n "$victim" ] || fail "$what: the second gs did not start"
    running=$(gs_children "$pid")
    if [ "$what" = SIGTERM ]; then
      kill -s TERM "$pid"
      expected=143 message=
    else
      [ -z "$victim" ] || kill -s KILL "$victim"
      expected=1 message="snipt-render: gs could not render $work/endless.ps"
    fi
    set +e
    wait "$pid"
    status=$?
    set -e
    expect_equal "$what: exit status" "$expected" "$status"
    expect_equal "$what: last line" "$message" "$(tail -n 1 "$work/err")"
    expect_kept "$what"
    for gs_pid in $running; do
      if [ -e "/proc/$gs_pid" ] && [ "$(awk '{ print $3 }' "/proc/$gs_pid/stat" 2> /dev/null)" != Z ]; then
        fail "$what: gs $gs_pid still runs"
        kill "$gs_pid"
      fi
    done
  done
}

# A PDF long enough for runs of its own: the sample 190 times, 403 pages,
# two runs.
long_pdf_doc() {
  for _ in $(seq 190); do cat "$sample"; done | "$snipt" -w > "$1" 2> /dev/null
}

# A long PDF is rendered in runs cut from the document and merged by qpdf:
# the same bytes whatever -j, the pages of one process, nothing replaced
# when a run fails.
check_long_pdf() {
  need gs ghostscript
  need qpdf qpdf
  need pdftoppm poppler-utils
  counting_gs
  long_pdf_doc "$work/long.ps"
  long_doc "$snipt" "$work/short.ps"
  expect_equal "a short PDF: gs runs" 1 "$(gs_runs "$render" -o "$work/short.pdf" "$work/short.ps")"
  expect_equal "a long PDF: gs runs" 2 "$(gs_runs "$render" -o "$work/long.pdf" "$work/long.ps")"
  expect_equal "a long PDF, -j 1: gs runs" 2 \
    "$(gs_runs "$render" -j 1 -o "$work/long-j1.pdf" "$work/long.ps")"
  "$render" -o "$work/again.pdf" "$work/long.ps" || fail "a long PDF again"
  for jobs in 2 5; do
    "$render" -j "$jobs" -o "$work/long-j$jobs.pdf" "$work/long.ps" || fail "-j $jobs"
  done
  for other in long-j1 long-j2 long-j5 again; do
    cmp -s "$work/long.pdf" "$work/$other.pdf" || fail "$other.pdf differs from the default's"
  done
  qpdf --check "$work/long.pdf" > /dev/null || fail "qpdf --check failed"
  expect_equal "fonts not embedded" "" "$(pdffonts "$work/long.pdf" | awk 'NR > 2 && $(NF - 4) != "yes"')"
  # Another Creator keeps the document out of snipt's frame: one process.
  sed 's/^%%Creator: snipt/%%Creator: someone/' "$work/long.ps" > "$work/one.ps"
  expect_equal "another writer's long PDF: gs runs" 1 \
    "$(gs_runs "$render" -o "$work/one.pdf" "$work/one.ps")"
  mkdir "$work/merged" "$work/one"
  pdftoppm -r 100 -gray "$work/long.pdf" "$work/merged/p"
  pdftoppm -r 100 -gray "$work/one.pdf" "$work/one/p"
  expect_equal "pages" "$(grep -c '^%%Page:' "$work/long.ps")" "$(ls "$work/merged" | wc -l)"
  expect_equal "pages against one process" "$(ls "$work/one")" "$(ls "$work/merged")"
  for page in "$work"/one/*; do
    cmp -s "$page" "$work/merged/${page##*/}" || fail "${page##*/} differs from one process's"
  done
  size=$(wc -c < "$work/long.pdf") one=$(wc -c < "$work/one.pdf")
  [ $((size * 10)) -le $((one * 11)) ] || fail "merged $size bytes, one process $one"

  # A run that fails replaces nothing; nor does qpdf failing, and qpdf
  # missing is named.
  # put_on_page_300 CODE OUT: the long document with CODE in page 300, in
  # the second run.
  put_on_page_300() {
    awk -v code="$1" '{ print } /^%%Page:/ { n++ } n == 300 && /^save/ && !done { print code "\r"; done = 1 }' \
      "$work/long.ps" > "$work/$2"
    grep -q "^$1" "$work/$2" || fail "no $1 put in page 300"
  }
  put_on_page_300 nosuchoperator failing.ps
  put_on_page_300 "{ } loop" endless.ps
  mkdir "$work/set" "$work/tmpdir" "$work/no-qpdf" "$work/false-qpdf"
  for dir in no-qpdf false-qpdf; do
    ln -s "$(command -v gs)" "$work/$dir/gs"
    ln -s "$(command -v fc-match)" "$work/$dir/fc-match"
  done
  ln -s /bin/false "$work/false-qpdf/qpdf"
  while IFS=';' read -r what path file message; do
    echo earlier > "$work/set/out.pdf"
    expect_stop "$what" "snipt-render: $message" \
      env PATH="$path" TMPDIR="$work/tmpdir" "$render" -o "$work/set/out.pdf" "$work/$file"
    expect_equal "$what: the earlier PDF" earlier "$(cat "$work/set/out.pdf")"
    expect_equal "$what: left beside it" "" "$(hidden "$work/set")"
    expect_equal "$what: left in TMPDIR" "" "$(ls -A "$work/tmpdir")"
  done <<EOF_CASES
an error on page 300;$PATH;failing.ps;gs could not render $work/failing.ps
qpdf missing;$work/no-qpdf;long.ps;qpdf not found: install qpdf
qpdf failing;$work/false-qpdf;long.ps;qpdf could not merge the PDF of $work/long.ps
EOF_CASES
  # The second run's gs killed: nothing replaced either.
  echo earlier > "$work/set/out.pdf"
  TMPDIR=$work/tmpdir "$render" -o "$work/set/out.pdf" "$work/endless.ps" 2> "$work/err" &
  pid=$!
  victim=$(second_gs "$pid")
  [ -n "$victim" ] || fail "killed run: the second gs did not start"
  kill -s KILL "$victim"
  set +e
  wait "$pid"
  status=$?
  set -e
  expect_equal "killed run: exit status" 1 "$status"
  expect_equal "killed run: last line" "snipt-render: gs could not render $work/endless.ps" \
    "$(tail -n 1 "$work/err")"
  expect_equal "killed run: the earlier PDF" earlier "$(cat "$work/set/out.pdf")"
  expect_equal "killed run: left in TMPDIR" "" "$(ls -A "$work/tmpdir")"
}

# well_formed SVG: nothing when the file is well-formed XML with an svg root
# and no text or font element; else what is wrong.
svg_problems() {
  python3 -c '
import sys
import xml.etree.ElementTree as ET
try:
    root = ET.parse(sys.argv[1]).getroot()
except ET.ParseError as e:
    print("not well-formed:", e)
    sys.exit()
svg = "{http://www.w3.org/2000/svg}"
if root.tag != svg + "svg":
    print("root", root.tag)
for e in root.iter():
    name = e.tag[len(svg):] if e.tag.startswith(svg) else e.tag
    if name in ("text", "tspan", "font", "font-face", "glyph"):
        print("element", name)
        break' "$1"
}

# SVG pages: one a page of the PDF, valid, letters as paths, placed as a set.
check_svg_pages() {
  need gs ghostscript
  need pdftocairo poppler-utils
  need pdfinfo poppler-utils
  for program in "$snipt" "$sniptv"; do
    name=${program##*/}
    "$program" < "$sample" > "$work/$name.ps"
    "$render" -o "$work/$name.pdf" "$work/$name.ps"
    pdf_pages=$(pdfinfo "$work/$name.pdf" | awk '/^Pages:/ { print $2 }')
    expect_equal "$name: PDF pages" 2 "$pdf_pages"
    mkdir "$work/$name"
    for n in 1 2 3 4; do echo "earlier $n" > "$work/$name/out-$n.svg"; done
    expect_equal "$name: to SVG" "" "$("$render" -o "$work/$name/out.svg" "$work/$name.ps" 2>&1)"
    # The earlier, longer set's higher pages go.
    expect_equal "$name: SVG pages" "out-1.svg out-2.svg" "$(cd "$work/$name" && ls -A | tr '\n' ' ' | sed 's/ $//')"
    for n in 1 2; do
      expect_equal "$name: page $n" "" "$(svg_problems "$work/$name/out-$n.svg")"
      # A page with letters has paths that draw them.
      [ "$(grep -c '<path' "$work/$name/out-$n.svg")" -gt 100 ] || fail "$name: page $n: few paths"
    done
  done
  # The check tells a page with a text element apart.
  sed 's#</svg>#<text x="1" y="1">A</text></svg>#' "$work/snipt/out-1.svg" > "$work/text.svg"
  expect_equal "an SVG with text" "element text" "$(svg_problems "$work/text.svg")"

  # Without pdftocairo: the package to install, and nothing replaced.
  mkdir "$work/bin"
  ln -s "$(command -v gs)" "$work/bin/gs"
  expect_run "no pdftocairo" 1 "snipt-render: pdftocairo not found: install poppler-utils" \
    env PATH="$work/bin" "$render" -o "$work/snipt/out.svg" "$work/snipt.ps"
  expect_equal "no pdftocairo: the pages" "out-1.svg out-2.svg" "$(cd "$work/snipt" && ls -A | tr '\n' ' ' | sed 's/ $//')"
  # PDF and PNG need no pdftocairo.
  PATH=$work/bin "$render" -o "$work/no-cairo.pdf" "$work/snipt.ps" || fail "no pdftocairo: a PDF"

  # What pdftocairo is given: a pdftocairo that shows its environment and
  # descriptors, then fails, which replaces nothing.
  mkdir "$work/showing" "$work/tmpdir"
  cat > "$work/showing/pdftocairo" <<EOF_CAIRO
#!/bin/sh
tr '\\0' '\\n' < /proc/\$\$/environ | sort > "$work/environment"
ls -l /proc/\$\$/fd > "$work/descriptors"
echo "\$*" > "$work/arguments"
exit 1
EOF_CAIRO
  chmod +x "$work/showing/pdftocairo"
  expect_run "pdftocairo fails" 1 "snipt-render: pdftocairo could not convert the PDF of $work/snipt.ps" \
    env HOME=/root LD_PRELOAD= XDG_CONFIG_HOME="$work" PATH="$work/showing:$PATH" \
    TMPDIR="$work/tmpdir" "$render" -j 1 -o "$work/snipt/out.svg" "$work/snipt.ps" 9< "$work/snipt.ps"
  expect_equal "pdftocairo fails: the pages" "out-1.svg out-2.svg" "$(cd "$work/snipt" && ls -A | tr '\n' ' ' | sed 's/ $//')"
  expect_equal "pdftocairo fails: left in TMPDIR" "" "$(ls -A "$work/tmpdir")"
  expect_equal "the environment of pdftocairo" "LC_ALL=C PATH=/usr/bin:/bin TMPDIR=$work/tmpdir/snipt-render.X/gs" \
    "$(sed 's#/snipt-render\.[^/]*/#/snipt-render.X/#' "$work/environment" | tr '\n' ' ' | sed 's/ $//')"
  expect_equal "the descriptors of pdftocairo" "0 1 2 " \
    "$(awk 'NF > 3 && $(NF - 2) < 10 { print $(NF - 2) }' "$work/descriptors" | sort -n | tr '\n' ' ')"
  expect_equal "the arguments of pdftocairo" "-svg -f 1 -l 1 out.pdf page-1.svg" "$(cat "$work/arguments")"
}

# Each SVG page in two real renderers agrees with the PDF rasterized by
# poppler, all at 96 dpi (a CSS pixel a device pixel in Chromium), apart
# from antialiasing: raster_compare.py blurs both 3 x 3 and passes a mean
# difference of at most 3.0 levels and at most 1 % of the pixels more than
# 64 levels apart. The mean grows with a page's ink (the hairlines of the
# patches, a pixel wide in poppler's raster and a fraction of one in an
# SVG), so the pages are those of one seed: seed 1's first pages come to
# 2.2 to 2.5, where pages of other seeds with more ink reach 3.
check_svg_renderers() {
  need gs ghostscript
  need pdftoppm poppler-utils
  need rsvg-convert librsvg2-bin
  need chromium chromium
  sandbox=
  [ "$(id -u)" -ne 0 ] || sandbox=--no-sandbox
  for program in "$snipt" "$sniptv"; do
    name=${program##*/}
    "$program" -s 1 < "$sample" > "$work/$name.ps"
    "$render" -o "$work/$name.pdf" "$work/$name.ps"
    "$render" -o "$work/$name.svg" "$work/$name.ps"
    for n in 1 2; do
      page=$work/$name-$n
      pdftoppm -png -gray -r 96 -f "$n" -l "$n" -singlefile "$work/$name.pdf" "$page-pdf"
      rsvg-convert -d 96 -p 96 "$page.svg" -o "$page-rsvg.png"
      HOME=$work chromium --headless --disable-gpu --no-first-run --disable-background-networking \
        --disable-component-update --disable-sync --user-data-dir="$work/chromium" \
        --hide-scrollbars $sandbox --screenshot="$page-chromium.png" --window-size=794,1123 \
        "file://$page.svg" > /dev/null 2>&1 || fail "$name page $n: no screenshot"
      for renderer in rsvg chromium; do
        python3 "$oracles/raster_compare.py" "$page-pdf.png" "$page-$renderer.png" \
          > "$work/measure" 2>&1 || fail "$name page $n in $renderer: $(cat "$work/measure")"
      done
    done
  done
  # The measure tells one page's SVG from the other's.
  if python3 "$oracles/raster_compare.py" "$work/snipt-2-pdf.png" "$work/snipt-1-rsvg.png" \
      > /dev/null 2>&1; then
    fail "page 1's SVG passes for page 2"
  fi
}

run_check
