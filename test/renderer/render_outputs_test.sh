#!/bin/sh
# Tests of what snipt-render hands on and where: the PDF's content, the
# outputs it writes and the files and settings it is given, against the
# real Ghostscript.
# Usage: render_outputs_test.sh CHECK SNIPT SNIPTV SNIPT_RENDER SOURCE_DIR
# CHECK is one of the checks below, each a function check_CHECK; the build
# reads the list from here.
set -eu
checks="same_pdf actions colon_tmpdir staged_swap no_hard_links immutable_page descriptors font_map_names memory_blame killed_leftovers"
. "${0%/*}/render_checks.sh"

# expect_refused WHAT MESSAGE COMMAND...: the command exits with 1 and its
# standard error ends with the line "snipt-render: MESSAGE".
expect_refused() {
  what=$1 message=$2
  shift 2
  status=0
  "$@" 2> "$work/err" || status=$?
  expect_equal "$what: exit status" 1 "$status"
  expect_equal "$what: message" "snipt-render: $message" "$(tail -n 1 "$work/err")"
}

check_same_pdf() {
  need gs ghostscript
  "$snipt" < "$sample" > "$work/doc.ps"
  "$render" -o "$work/first.pdf" "$work/doc.ps" || fail "first PDF"
  "$render" < "$work/doc.ps" > "$work/second.pdf" || fail "second PDF"
  cmp "$work/first.pdf" "$work/second.pdf" || fail "one document gave two PDFs"
}

# An action in a link annotation or the document's opening, each way a
# viewer could be made to run something.
check_actions() {
  need gs ghostscript
  for action in \
    "/OpenAction << /S /JavaScript /JS (app.alert\\(1\\)) >> /DOCVIEW|/OpenAction" \
    "/Rect [0 0 9 9] /Action << /Subtype /Launch /F (/bin/sh) >> /Subtype /Link /ANN|/Launch" \
    "/Rect [0 0 9 9] /Action << /Subtype /URI /URI (http://x.invalid/) >> /Subtype /Link /ANN|/URI"; do
    rm -f "$work"/active*
    printf '%%!PS\n[ %s pdfmark\nshowpage\n' "${action%|*}" > "$work/active.ps"
    expect_refused "${action#*|}" \
      "$work/active.ps: the PDF would hold active content (${action#*|}): not written" \
      "$render" -o "$work/active.pdf" "$work/active.ps"
    [ ! -e "$work/active.pdf" ] || fail "${action#*|}: a PDF was written"
    # SVG pages are made from the same PDF.
    if command -v pdftocairo > /dev/null; then
      "$render" -o "$work/active.svg" "$work/active.ps" 2> /dev/null &&
        fail "${action#*|}: SVG written"
      [ ! -e "$work/active-1.svg" ] || fail "${action#*|}: SVG written"
    fi
  done
}

# gs splits its font map's directory at a ':': a TMPDIR of "DIR:" once had
# it read DIR/cidfmap, outside the sandbox.
check_colon_tmpdir() {
  need gs ghostscript
  mkdir "$work/evil" "$work/evil:"
  printf '%%!PS\n(%s) (w) file closefile\n' "$work/written" > "$work/evil/cidfmap"
  "$snipt" < "$sample" > "$work/doc.ps"
  TMPDIR=$work/evil: "$render" -o "$work/doc.pdf" "$work/doc.ps" || fail "TMPDIR with a colon"
  [ ! -e "$work/written" ] || fail "a cidfmap outside the work directory was run"
  [ -s "$work/doc.pdf" ] || fail "no PDF"
  expect_equal "left in TMPDIR" "" "$(ls -A "$work/evil:")"
}

# A racer with write access to the output directory swaps the staged file
# for a link to a file of the user's: the PDF must not go into it.
check_staged_swap() {
  need gs ghostscript
  "$snipt" < "$sample" > "$work/doc.ps"
  echo mine > "$work/victim"
  echo old > "$work/out.pdf"
  expect_refused "swapped" "cannot write $work/out.pdf: its staged file was replaced" \
    with_fault stage-swap env SNIPT_FAULT_VICTIM="$work/victim" \
    "$render" -o "$work/out.pdf" "$work/doc.ps"
  [ "$(cat "$work/victim")" = mine ] || fail "the PDF went into the linked file"
  expect_equal "the output" old "$(cat "$work/out.pdf")"
  expect_equal "left beside it" "" "$(ls -A "$work" | grep '^\.snipt-render' || true)"
}

# Where link() fails, an existing output is still replaced.
check_no_hard_links() {
  need gs ghostscript
  "$snipt" < "$sample" > "$work/doc.ps"
  echo old > "$work/out.pdf"
  echo old > "$work/out-1.png"
  for out in out.pdf out.png; do
    with_fault link-eperm "$render" -o "$work/$out" "$work/doc.ps" ||
      fail "$out: not replaced without hard links"
  done
  expect_equal "PDF" "%PDF-" "$(head -c 5 "$work/out.pdf")"
  expect_equal "PNG" "PNG" "$(head -c 4 "$work/out-1.png" | tail -c 3)"
  expect_equal "left beside them" "" "$(ls -A "$work" | grep '^\.snipt-render' || true)"
}

# A page that may not be replaced is named, with the reason.
check_immutable_page() {
  need gs ghostscript
  "$snipt" < "$sample" > "$work/doc.ps"
  echo old > "$work/out-2.png"
  if ! chattr +i "$work/out-2.png" 2> /dev/null; then
    echo "SKIP: cannot make a file immutable here (no CAP_LINUX_IMMUTABLE)" >&2
    return
  fi
  expect_refused "immutable" "cannot write $work/out-2.png: Operation not permitted" \
    "$render" -o "$work/out.png" "$work/doc.ps"
  chattr -i "$work/out-2.png"
  [ ! -e "$work/out-1.png" ] || fail "page 1 placed without page 2"
}

# Names of descriptors are the descriptors: a file opened for appending is
# appended to, a socket is read; a regular file is replaced whole wherever
# it lies; a closed standard output is refused.
check_descriptors() {
  need gs ghostscript
  need python3 python3
  "$snipt" < "$sample" > "$work/doc.ps"
  "$render" -o "$work/plain.pdf" "$work/doc.ps" || fail "plain PDF"
  for name in /dev/stdout /dev/fd/5 /proc/self/fd/5; do
    echo head > "$work/appended"
    "$render" -o "$name" "$work/doc.ps" >> "$work/appended" 5>> "$work/appended" ||
      fail "$name: not written"
    { echo head; cat "$work/plain.pdf"; } | cmp -s - "$work/appended" || fail "$name: not appended"
  done
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    old=/dev/shm/snipt-render-test.$$.pdf
    head -c 1048576 /dev/zero > "$old"
    before=$(ls -i "$old")
    "$render" -o "$old" "$work/doc.ps" || fail "/dev/shm: not written"
    cmp -s "$old" "$work/plain.pdf" || fail "/dev/shm: not the PDF alone"
    [ "$(ls -i "$old")" != "$before" ] || fail "/dev/shm: written in place"
    rm -f "$old"
  fi
  expect_refused "closed standard output" "standard output is not open for writing" \
    sh -c 'exec "$@" >&-' - "$render" "$work/doc.ps"
  expect_refused "closed standard output as /dev/stdout" "standard output is not open for writing" \
    sh -c 'exec "$@" >&-' - "$render" -o /dev/stdout "$work/doc.ps"
  python3 - "$render" "$work" << 'PY' || fail "/dev/stdin on a socket"
import socket, subprocess, sys
render, work = sys.argv[1], sys.argv[2]
ours, theirs = socket.socketpair()
run = subprocess.Popen([render, "-o", work + "/socket.pdf", "/dev/stdin"], stdin=theirs)
theirs.close()
ours.sendall(open(work + "/doc.ps", "rb").read())
ours.shutdown(socket.SHUT_WR)
sys.exit(run.wait())
PY
  cmp -s "$work/socket.pdf" "$work/plain.pdf" || fail "/dev/stdin on a socket: not the PDF"
}

# SNIPT_CIDFMAP relative to the working directory is used; one naming no
# regular file is refused before it is read.
check_font_map_names() {
  need gs ghostscript
  "$snipt" < "$sample" > "$work/doc.ps"
  share=${render%/*}/share/snipt
  [ -f "$share/cidfmap" ] || share=${render%/*}/../share/snipt
  sed 's#(/usr/share/fonts/[^)]*ipaexg.ttf)#(/nonexistent/ipaexg.ttf)#' "$share/cidfmap" > "$work/mine"
  mkfifo "$work/fifo"
  for case in "mine|font GothicBBB-Medium not found: install fonts-ipaexfont-gothic" \
    "fifo|font map is not a regular file: fifo" "./|font map is not a regular file: ./"; do
    expect_refused "SNIPT_CIDFMAP=${case%%|*}" "${case#*|}" \
      sh -c 'cd "$1" && shift && exec "$@"' - "$work" env SNIPT_CIDFMAP="${case%%|*}" \
      "$render" -o m.pdf doc.ps
  done
}

# --max-memory is named only when memory ran out, not for any failure.
check_memory_blame() {
  need gs ghostscript
  printf '%%!PS\n1 0 moveto no_such_operator\nshowpage\n' > "$work/wrong.ps"
  # Six hundred MB of strings, more than the limit.
  printf '%%!PS\n[ 1 1 10000 { pop 60000 string } for ] pop\nshowpage\n' > "$work/greedy.ps"
  for case in "wrong|gs could not render $work/wrong.ps" \
    "greedy|$work/greedy.ps: not rendered within 200 MiB (--max-memory)"; do
    expect_refused "${case%%|*}" "${case#*|}" \
      "$render" --max-memory 200 -o "$work/out.pdf" "$work/${case%%|*}.ps"
  done
}

# names_in DIR: the names in DIR on one line, in order, each of
# snipt-render's own directories as snipt-render.* or .snipt-render.*.
names_in() {
  ls -A "$1" | sed 's/^\(\.\{0,1\}snipt-render\)\..*/\1.*/' | LC_ALL=C sort | tr '\n' ' ' |
    sed 's/ $//'
}

# A run killed outright while it places pages leaves one hidden directory
# beside them and its work directory; the next run removes both.
check_killed_leftovers() {
  need gs ghostscript
  "$snipt" < "$sample" > "$work/doc.ps"
  mkdir "$work/out" "$work/tmp"
  status=0
  with_fault rename-sigkill env TMPDIR="$work/tmp" \
    "$render" -o "$work/out/p.png" "$work/doc.ps" 2> /dev/null || status=$?
  expect_equal "killed: status" 137 "$status"
  expect_equal "killed: beside the pages" ".snipt-render.* p-1.png" "$(names_in "$work/out")"
  expect_equal "killed: in TMPDIR" "snipt-render.*" "$(names_in "$work/tmp")"
  TMPDIR=$work/tmp "$render" -o "$work/out/p.png" "$work/doc.ps" || fail "the next run"
  expect_equal "after the next run: beside the pages" "p-1.png p-2.png" "$(names_in "$work/out")"
  expect_equal "after the next run: in TMPDIR" "" "$(names_in "$work/tmp")"
}

run_check
