#!/bin/sh
# snipt-render's messages and exit statuses: documents and names it
# refuses, documents that try to get past its limits, a writer that failed,
# and the conventions of a Unix program.
# Through the real programs, Ghostscript and the IPAex fonts.
# Usage: errors_test.sh CHECK SNIPT SNIPTV SNIPT_RENDER SOURCE_DIR
# CHECK is one of the checks below, each a function check_CHECK; the build
# reads the list from here.
set -eu
checks="errors names incomplete conventions hostile"
. "${0%/*}/render_checks.sh"

check_errors() {
  need gs ghostscript
  need pdfinfo poppler-utils
  "$snipt" < "$sample" > "$work/doc.ps"
  try="Try 'snipt-render --help' for more information."

  expect_run "--help" 0 "" "$render" --help
  case $(cat "$work/out") in
    "Usage: snipt-render [-o OUT.pdf|OUT.png|OUT.svg] [-r DPI] [-j N] [FILE]"*) ;;
    *) fail "--help: no usage line" ;;
  esac
  expect_run "-h" 0 "" "$render" -h

  expect_run "unknown option" 2 "snipt-render: unknown option: -x
$try" "$render" -x "$work/doc.ps"
  expect_run "-o without a name" 2 "snipt-render: option -o needs a file name
$try" "$render" -o
  expect_run "-r without a value" 2 "snipt-render: option -r needs a resolution
$try" "$render" -r
  expect_run "output neither PDF, PNG nor SVG" 2 "snipt-render: output name must end in .pdf, .png or .svg: out.ps
$try" "$render" -o out.ps "$work/doc.ps"
  for dpi in 72dpi 1 9 010 2401 100000 99999999999999999999; do
    expect_run "resolution $dpi" 2 "snipt-render: resolution must be a whole number from 10 to 2400 dots per inch: $dpi
$try" "$render" -r "$dpi" -o "$work/x.png" "$work/doc.ps"
  done
  [ ! -e "$work/x-1.png" ] || fail "a resolution out of range wrote a page"
  expect_run "resolution 10" 0 "" "$render" -r 10 -o "$work/r10.png" "$work/doc.ps"
  expect_equal "resolution 10: pages" "r10-1.png r10-2.png" "$(cd "$work" && echo r10-*.png)"
  expect_run "two input files" 2 "snipt-render: only one input file may be given
$try" "$render" "$work/doc.ps" "$work/doc.ps"
  expect_run "missing input" 1 "snipt-render: $work/none.ps: no such file" \
    "$render" -o "$work/x.pdf" "$work/none.ps"
  expect_run "a directory as input" 1 "snipt-render: $work: cannot read" \
    "$render" -o "$work/x.pdf" "$work"

  # Input that is no document, or a document without a page: a message that
  # says so, and the PDF written before is kept as it was.
  "$render" -o "$work/good.pdf" "$work/doc.ps"
  cp "$work/good.pdf" "$work/good.copy"
  printf 'notes\n' > "$work/notes.txt"
  : > "$work/empty.ps"
  printf '%%!PS-Adobe-3.0\n%%%%Pages: 0\n' > "$work/no_pages.ps"
  printf '%%!PS\n/Helvetica findfont 10 scalefont setfont\n' > "$work/no_showpage.ps"
  printf '%%PDF-1.4\n' > "$work/a.pdf"
  mkdir "$work/tmpdir"
  while read -r name problem; do
    expect_run "$name" 1 "snipt-render: $work/$name: $problem" \
      env TMPDIR="$work/tmpdir" "$render" -o "$work/good.pdf" "$work/$name"
    cmp -s "$work/good.pdf" "$work/good.copy" || fail "$name: the earlier PDF was changed"
  done <<EOF
notes.txt not a snipt document (no %!PS first line)
a.pdf not a snipt document (no %!PS first line)
empty.ps empty, not a snipt document
no_pages.ps the document has no pages
no_showpage.ps the document has no pages
EOF
  expect_run "empty standard input" 1 "snipt-render: standard input: empty, not a snipt document" \
    "$render" -o "$work/good.pdf" < /dev/null
  cmp -s "$work/good.pdf" "$work/good.copy" || fail "empty standard input: the earlier PDF was changed"
  expect_equal "no temporary file left" "" "$(cd "$work" && ls -A | grep '^\.snipt-render' || true)"
  expect_equal "no temporary directory left" "" "$(ls -A "$work/tmpdir")"

  # The output's directory is named when it is to blame.
  expect_run "output directory missing" 1 "snipt-render: $work/none: no such directory" \
    "$render" -o "$work/none/x.pdf" "$work/doc.ps"
  mkdir "$work/locked"
  chmod a-w "$work/locked"
  locked=$work/locked
  if touch "$work/locked/probe" 2> /dev/null; then
    # Permissions do not stop root; a read-only file system does.
    rm "$work/locked/probe"
    mount_scratch "$work/locked" ro || locked=
  fi
  if [ -n "$locked" ]; then
    expect_run "output directory not writable" 1 "snipt-render: cannot write to directory $locked" \
      "$render" -o "$locked/x.pdf" "$work/doc.ps"
    [ ! -e "$locked/x.pdf" ] || fail "output directory not writable: a PDF appeared"
  fi
  # A name below a regular file, which no one can write.
  expect_run "output directory a regular file" 1 "snipt-render: $work/doc.ps: no such directory" \
    "$render" -o "$work/doc.ps/x.pdf" "$work/doc.ps"
  mkdir "$work/out.pdf"
  expect_run "output is a directory" 1 "snipt-render: $work/out.pdf: is a directory" \
    "$render" -o "$work/out.pdf" "$work/doc.ps"

  expect_run "standard output full" 1 "snipt-render: write error on standard output" \
    sh -c 'exec "$0" "$1" > /dev/full' "$render" "$work/doc.ps"

  # Without gs on the PATH.
  mkdir "$work/bin"
  expect_run "no gs" 1 "snipt-render: gs not found: install ghostscript" \
    env PATH="$work/bin" "$render" -o "$work/x.pdf" "$work/doc.ps"

  # One gs process renders, the font check included.
  mkdir "$work/counting"
  printf '#!/bin/sh\necho gs >> "%s/gs-runs"\nexec %s "$@"\n' "$work" "$(command -v gs)" \
    > "$work/counting/gs"
  chmod +x "$work/counting/gs"
  PATH="$work/counting:$PATH" "$render" -o "$work/counted.pdf" "$work/doc.ps" ||
    fail "with gs counted: no PDF"
  expect_equal "gs runs a render" 1 "$(wc -l < "$work/gs-runs")"

  # An installed tree whose map names fonts that are not there: no output,
  # and the packages to install.
  tree "$work/tree"
  sed 's#(/usr/share/fonts/[^)]*)#(/nonexistent/font.ttf)#' "$share/cidfmap" \
    > "$work/tree/share/snipt/cidfmap"
  expect_run "both fonts missing" 1 \
    "snipt-render: fonts Ryumin-Light and GothicBBB-Medium not found: install fonts-ipaexfont-mincho and fonts-ipaexfont-gothic" \
    "$work/tree/bin/snipt-render" -o "$work/missing.pdf" "$work/doc.ps"
  [ ! -e "$work/missing.pdf" ] || fail "both fonts missing: a PDF was written"
  sed 's#(/usr/share/fonts/[^)]*ipaexg.ttf)#(/nonexistent/ipaexg.ttf)#' "$share/cidfmap" \
    > "$work/tree/share/snipt/cidfmap"
  expect_run "Gothic missing" 1 \
    "snipt-render: font GothicBBB-Medium not found: install fonts-ipaexfont-gothic" \
    "$work/tree/bin/snipt-render" -o "$work/missing.pdf" < "$work/doc.ps"
  [ ! -e "$work/missing.pdf" ] || fail "Gothic missing: a PDF was written"
  rm "$work/tree/share/snipt/cidfmap"
  expect_run "no font map" 1 \
    "snipt-render: font map not found in $work/tree/bin/../share/snipt: reinstall snipt" \
    "$work/tree/bin/snipt-render" -o "$work/missing.pdf" "$work/doc.ps"

  # A document Ghostscript stops on: its message, then ours, and no file.
  printf '%%!PS\nnosuchoperator\n' > "$work/broken.ps"
  expect_stop "broken document" "snipt-render: gs could not render $work/broken.ps" \
    "$render" -o "$work/broken.pdf" "$work/broken.ps"
  grep -q 'undefined' "$work/err" || fail "broken document: no Ghostscript message"
  [ ! -e "$work/broken.pdf" ] || fail "broken document: a PDF was written"
  expect_stop "broken document on stdin" "snipt-render: gs could not render standard input" \
    "$render" < "$work/broken.ps"
  expect_equal "broken document on stdin: standard output" "" "$(cat "$work/out")"
}

# Every name is a plain file name, whatever Ghostscript would make of it.
check_names() {
  need gs ghostscript
  need pdfinfo poppler-utils
  mkdir "$work/names"
  "$snipt" < "$sample" > "$work/names/doc.ps"
  cd "$work/names"
  printf -- '-sDEVICE=txtwrite\n-sOutputFile=from-args.txt\n' > ARGS
  while IFS=';' read -r input output; do
    [ -e "./$input" ] || cp doc.ps "./$input"
    case $output in */*) mkdir -p "./${output%/*}" ;; esac
    expect_run "$input to $output" 0 "" "$render" -o "$output" -- "$input"
    expect_equal "$input to $output: pages" 2 "$(pages "./$output")"
  done <<'EOF'
%pipe%touch X;pipe.pdf
@ARGS;args.pdf
-dNOSAFER;dash.pdf
|touch X;bar.pdf
doc.ps;|touch Y #.pdf
doc.ps;%pipe%touch Y.pdf
doc.ps;-sDEVICE=bbox.pdf
doc.ps;@ARGS.pdf
doc.ps;100%d.pdf
doc.ps;%pipe%touch Y/in a directory.pdf
doc.ps;-d/in a directory.pdf
doc.ps;@DIR/in a directory.pdf
EOF
  "$render" -o "-o%d.png" doc.ps || fail "PNG name with - and %: no pages"
  expect_equal "PNG name with - and %" "-o%d-1.png -o%d-2.png" "$(echo ./-o%d-*.png | sed 's#\./##g')"
  "$render" -o "%pipe%touch Y/-o%d.png" doc.ps || fail "PNG in a directory named %pipe%: no pages"
  expect_equal "PNG in a directory named %pipe%" "-o%d-1.png -o%d-2.png" \
    "$(cd "%pipe%touch Y" && echo ./-o%d-*.png | sed 's#\./##g')"
  for file in X Y from-args.txt; do
    [ ! -e "$file" ] || fail "a name ran or read something: $file exists"
  done
}

# A document whose writer failed or was stopped replaces nothing.
check_incomplete() {
  need gs ghostscript
  "$snipt" < "$sample" > "$work/doc.ps"
  "$render" -o "$work/good.pdf" "$work/doc.ps"
  cp "$work/good.pdf" "$work/good.copy"
  size=$(wc -c < "$work/doc.ps")
  message="snipt-render: the document is incomplete: its writer failed or was stopped"
  for cut in 7 30 $((size / 2)) $((size - 100)); do
    head -c $((size - cut)) "$work/doc.ps" > "$work/cut.ps"
    expect_stop "$cut bytes cut off" "$message" "$render" -o "$work/good.pdf" "$work/cut.ps"
    cmp -s "$work/good.pdf" "$work/good.copy" || fail "$cut bytes cut off: the earlier PDF changed"
  done
  # Through a pipe, as from a filter that failed.
  expect_stop "a failed writer in a pipe" "$message" sh -c \
    'head -c 5000 "$1" | "$2" -o "$3"' sh "$work/doc.ps" "$render" "$work/good.pdf"
  cmp -s "$work/good.pdf" "$work/good.copy" || fail "a failed writer in a pipe: the earlier PDF changed"
  expect_run "the whole document" 0 "" "$render" -o "$work/good.pdf" "$work/doc.ps"
}

# --version, --help, a link to the program and a font map of the user's.
check_conventions() {
  need gs ghostscript
  "$snipt" < "$sample" > "$work/doc.ps"
  version=$(sed -n 's/^project(snipt VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
  expect_run "--version" 0 "" "$render" --version
  expect_equal "--version: output" "snipt-render (snipt) $version" "$(cat "$work/out")"
  expect_run "--help" 0 "" "$render" --help
  for option in --timeout --max-pages --max-memory --version; do
    grep -q -- "^  $option" "$work/out" || fail "--help does not list $option"
  done
  mkdir "$work/links"
  ln -s "$render" "$work/links/snipt-render"
  expect_run "a symbolic link to the program" 0 "" "$work/links/snipt-render" -o "$work/l.pdf" "$work/doc.ps"
  sed 's#(/usr/share/fonts/[^)]*ipaexg.ttf)#(/nonexistent/ipaexg.ttf)#' "$share/cidfmap" > "$work/mine"
  expect_run "SNIPT_CIDFMAP" 1 \
    "snipt-render: font GothicBBB-Medium not found: install fonts-ipaexfont-gothic" \
    env SNIPT_CIDFMAP="$work/mine" "$render" -o "$work/m.pdf" "$work/doc.ps"
  expect_run "SNIPT_CIDFMAP naming no file" 1 "snipt-render: font map not found: $work/none" \
    env SNIPT_CIDFMAP="$work/none" "$render" -o "$work/m.pdf" "$work/doc.ps"
}

# Documents that try to get past the limits: pages are counted in what gs
# made, and what the document prints reaches standard error a line at a
# time after "gs: ", control bytes escaped, a few KiB at most.
check_hostile() {
  need gs ghostscript
  mkdir "$work/tmpdir" "$work/png"
  # The guard's page report replaced, and its procedure run by the document,
  # which reports one page done and goes on.
  quiet='<< /EndPage { exch pop 2 ne } >> setpagedevice'
  printf '%%!PS\n%s\nshowpage\n{ SniptRender /run_document get exec 50 { showpage } repeat } exec\n' \
    "$quiet" > "$work/beyond.ps"
  printf '%%!PS\n%s\n{ showpage } loop\n' "$quiet" > "$work/endless.ps"
  echo earlier > "$work/out.pdf"
  while IFS=';' read -r what output file; do
    expect_stop "$what" "snipt-render: $work/$file: more than 5 pages (--max-pages)" \
      env TMPDIR="$work/tmpdir" timeout 120 "$render" --max-pages 5 -o "$work/$output" "$work/$file"
    expect_equal "$what: left in TMPDIR" "" "$(ls -A "$work/tmpdir")"
  done <<EOF_CASES
pages beyond those reported, PDF;out.pdf;beyond.ps
pages beyond those reported, PNG;png/out.png;beyond.ps
unreported pages without end;png/out.png;endless.ps
EOF_CASES
  expect_equal "pages beyond: the earlier output" earlier "$(cat "$work/out.pdf")"
  expect_equal "pages beyond: no PNG pages" "" "$(ls -A "$work/png")"

  # Millions of page comments in a document that claims snipt, spooled for
  # -j, are mapped in bounded memory (gs here fails at once).
  mkdir "$work/failing"
  printf '#!/bin/sh\nexit 1\n' > "$work/failing/gs"
  chmod +x "$work/failing/gs"
  { printf '%%!PS-Adobe-3.0\n%%%%Creator: snipt\n%%%%EndComments\n'; yes '%%Page:' | head -n 8000000; } \
    > "$work/comments.ps"
  peak=$(PATH="$work/failing:$PATH" python3 -c '
import resource, subprocess, sys
subprocess.run(sys.argv[1:], stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' \
    "$render" -j 2 -o "$work/png/comments.png" "$work/comments.ps")
  [ "$peak" -lt 32768 ] || fail "8,000,000 page comments: $peak KiB resident"
  rm -f "$work/comments.ps"

  # An error on page 1 of a whole document from a pipe is gs's, not the
  # document's end: the rest is read after gs has stopped. A document cut
  # short is refused on the -j path too.
  "$snipt" < "$sample" > "$work/doc.ps"
  awk '{ print } /^save/ && !done { print "nosuchoperator\r"; done = 1 }' "$work/doc.ps" \
    > "$work/error.ps"
  expect_stop "an error on page 1, from a pipe" "snipt-render: gs could not render standard input" \
    sh -c 'cat "$1" | "$0" -o "$2"' "$render" "$work/error.ps" "$work/error.pdf"
  head -c 20000 "$work/doc.ps" > "$work/cut.ps"
  expect_stop "a document cut short, -j 2" \
    "snipt-render: the document is incomplete: its writer failed or was stopped" \
    "$render" -j 2 -o "$work/png/cut.png" "$work/cut.ps"
  # A gs that exits 0 and says nothing rendered nothing.
  mkdir "$work/silent"
  printf '#!/bin/sh\nexit 0\n' > "$work/silent/gs"
  chmod +x "$work/silent/gs"
  expect_stop "a silent gs" "snipt-render: gs could not render $work/doc.ps" \
    env PATH="$work/silent:$PATH" "$render" -o "$work/silent.pdf" "$work/doc.ps"

  printf '%%!PS\n(snipt-render: forged\\n\\033[2J) print flush showpage\n' > "$work/forger.ps"
  expect_run "a forged line" 0 'gs: snipt-render: forged
gs: \033[2J' "$render" -o "$work/forged.pdf" "$work/forger.ps"
  printf '%%!PS\n{ (flood ) print } loop\n' > "$work/flood.ps"
  timeout 120 "$render" --timeout 2 -o "$work/flood.pdf" "$work/flood.ps" 2> "$work/err" || true
  size=$(wc -c < "$work/err")
  if [ "$size" -le 8192 ]; then
    expect_equal "a flood of messages: last line" \
      "snipt-render: $work/flood.ps: not rendered within 2 seconds (--timeout)" "$(tail -n 1 "$work/err")"
  else
    fail "a flood of messages: $size bytes on standard error"
  fi
}

run_check
