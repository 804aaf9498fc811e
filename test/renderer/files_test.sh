#!/bin/sh
# What snipt-render reads and replaces: any kind of input, sets of pages
# replaced whole, files replaced as what they are, and limits for
# unattended use.
# Through the real programs, Ghostscript and the IPAex fonts.
# Usage: files_test.sh CHECK SNIPT SNIPTV SNIPT_RENDER SOURCE_DIR
# CHECK is one of the checks below, each a function check_CHECK; the build
# reads the list from here.
set -eu
checks="inputs page_sets replacing limits"
. "${0%/*}/render_checks.sh"

# expect_same_pages WHAT COMMAND...: COMMAND renders the sample document
# at 20 dpi into $work/WHAT.png, silently; its pages must be those rendered
# from the file.
expect_same_pages() {
  what=$1
  shift
  expect_run "$what" 0 "" "$@"
  expect_equal "$what: pages" "$(pngs "$work/ref.png" | cut -d' ' -f2-)" \
    "$(pngs "$work/$what.png" | cut -d' ' -f2-)"
}

# From whatever the input is, the same pages.
check_inputs() {
  need gs ghostscript
  "$snipt" < "$sample" > "$work/doc.ps"
  "$render" -r 20 -o "$work/ref.png" "$work/doc.ps" || fail "from the file: not rendered"
  expect_equal "from the file: pages" 2 "$(pngs "$work/ref.png" | wc -l)"
  expect_same_pages pipe sh -c 'cat "$1" | "$2" -r 20 -o "$3"' sh "$work/doc.ps" "$render" "$work/pipe.png"
  # A named FIFO, as a file and as standard input; the writer is done
  # before the render reads on, and a bounded wait stops a hang.
  mkfifo "$work/fifo"
  cat "$work/doc.ps" > "$work/fifo" &
  expect_same_pages fifo_file timeout 120 "$render" -r 20 -o "$work/fifo_file.png" "$work/fifo"
  wait
  cat "$work/doc.ps" > "$work/fifo" &
  expect_same_pages fifo_stdin sh -c 'exec timeout 120 "$1" -r 20 -o "$2" < "$3"' sh "$render" \
    "$work/fifo_stdin.png" "$work/fifo"
  wait
  # A writer still going: the rest comes when the test says so, after the
  # render is seen waiting for it.
  mkfifo "$work/gate"
  { head -c 1000 "$work/doc.ps"; read -r _ < "$work/gate"; tail -c +1001 "$work/doc.ps"; } > "$work/fifo" &
  timeout 120 "$render" -r 20 -o "$work/slow.png" "$work/fifo" 2> "$work/slow.err" &
  slow=$!
  kill -0 "$slow" 2> /dev/null || fail "writer still going: the render ended before the input did"
  echo go > "$work/gate"
  if wait "$slow"; then :; else fail "writer still going: exit status $?: $(cat "$work/slow.err")"; fi
  wait
  expect_equal "writer still going: pages" "$(pngs "$work/ref.png" | cut -d' ' -f2-)" \
    "$(pngs "$work/slow.png" | cut -d' ' -f2-)"
  # A socket on standard input.
  expect_same_pages socket python3 -c '
import socket, subprocess, sys
a, b = socket.socketpair()
p = subprocess.Popen(sys.argv[2:], stdin=b)
b.close()
a.sendall(open(sys.argv[1], "rb").read())
a.shutdown(socket.SHUT_WR)
sys.exit(p.wait())' "$work/doc.ps" "$render" -r 20 -o "$work/socket.png"
  # A descriptor the program could not open by name: a file only root may
  # read, given to a render as nobody.
  if [ "$(id -u)" -eq 0 ] && command -v setpriv > /dev/null; then
    # The program and its share files where nobody may run them, wherever
    # the build tree lies: under a directory only root may enter, too.
    public=$(mktemp -d /tmp/snipt-render-test.XXXXXX)
    mkdir -p "$public/share/snipt" "$public/out"
    cp "$render" "$public/snipt-render"
    cp "$share"/* "$public/share/snipt/"
    chmod -R a+rX "$public"
    chmod 777 "$public/out"
    cp "$work/doc.ps" "$public/root-only.ps"
    chmod 600 "$public/root-only.ps"
    set +e
    setpriv --reuid=65534 --regid=65534 --clear-groups env TMPDIR=/tmp \
      "$public/snipt-render" -r 20 -o "$public/out/inherited.png" < "$public/root-only.ps" \
      2> "$work/err"
    status=$?
    set -e
    expect_equal "inherited descriptor: exit status" 0 "$status"
    expect_equal "inherited descriptor: message" "" "$(cat "$work/err")"
    expect_equal "inherited descriptor: pages" "$(pngs "$work/ref.png" | cut -d' ' -f2-)" \
      "$(pngs "$public/out/inherited.png" | cut -d' ' -f2-)"
    rm -rf "$public"
  else
    echo "SKIP: inherited descriptor (needs root and setpriv)" >&2
  fi
  # Line ends of carriage returns alone, the first line's too.
  printf '%%!PS\r/Times-Roman findfont 40 scalefont setfont\r72 72 moveto (CR) show showpage\r' \
    > "$work/cr.ps"
  expect_run "carriage returns only" 0 "" "$render" -r 20 -o "$work/cr.png" "$work/cr.ps"
  expect_equal "carriage returns only: pages" 1 "$(pngs "$work/cr.png" | wc -l)"
}

# A set of PNG pages replaces the earlier set whole or not at all.
check_page_sets() {
  need gs ghostscript
  "$snipt" < "$sample" > "$work/doc.ps"
  pages_doc 10 > "$work/ten.ps"
  pages_doc 1 > "$work/one.ps"
  mkdir "$work/set"
  # earlier N: pages 1 to N of the sample's kind in $work/set/out-*.png.
  earlier() {
    rm -rf "$work/set" && mkdir "$work/set"
    i=1
    while [ "$i" -le "$1" ]; do echo "earlier $i" > "$work/set/out-$i.png"; i=$((i + 1)); done
    pngs "$work/set/out" > "$work/before"
  }
  expect_kept() {
    expect_equal "$1: the earlier set" "$(cat "$work/before")" "$(pngs "$work/set/out")"
    expect_equal "$1: left beside it" "" "$(hidden "$work/set")"
  }

  # A name too long for page 10, found before page 1 is replaced.
  long=$(printf '%0249d' 0 | tr 0 n)
  mkdir "$work/long"
  for i in 1 2 3 4 5 6 7 8 9; do echo "earlier $i" > "$work/long/$long-$i.png"; done
  before=$(cat "$work/long"/*.png | cksum)
  expect_run "a name too long at page 10" 1 \
    "snipt-render: cannot write $work/long/$long-10.png: File name too long" \
    "$render" -r 10 -o "$work/long/$long.png" "$work/ten.ps"
  expect_equal "a name too long at page 10: the earlier set" "$before" "$(cat "$work/long"/*.png | cksum)"
  expect_equal "a name too long at page 10: left beside it" "" "$(hidden "$work/long")"

  # A page that is a directory.
  earlier 3
  rm "$work/set/out-2.png" && mkdir "$work/set/out-2.png"
  pngs "$work/set/out" > "$work/before"
  expect_run "out-2.png a directory" 1 "snipt-render: $work/set/out-2.png: is a directory" \
    "$render" -r 10 -o "$work/set/out.png" "$work/doc.ps"
  expect_kept "out-2.png a directory"
  [ -d "$work/set/out-2.png" ] || fail "out-2.png a directory: the directory went"

  # Ctrl-C once the first page is in place: the first page goes back.
  earlier 2
  expect_run "SIGINT while placing" 130 "" \
    with_fault rename-sigint "$render" -r 10 -o "$work/set/out.png" "$work/doc.ps"
  expect_kept "SIGINT while placing"

  # A shorter render takes the higher pages of the longer one away.
  earlier 4
  expect_run "a shorter render" 0 "" "$render" -r 10 -o "$work/set/out.png" "$work/doc.ps"
  expect_equal "a shorter render: pages" "out-1.png out-2.png" "$(cd "$work/set" && echo out-*.png)"
  expect_run "one page" 0 "" "$render" -r 10 -o "$work/set/out.png" "$work/one.ps"
  expect_equal "one page: pages" "out-1.png" "$(cd "$work/set" && echo out-*.png)"

  # A file system that fills up part-way through the new set: room for the
  # earlier pages and one new one, not two.
  mkdir "$work/full"
  "$render" -r 150 -o "$work/size.png" "$work/doc.ps"
  first=$(($(wc -c < "$work/size-1.png") / 1024)) second=$(($(wc -c < "$work/size-2.png") / 1024))
  if mount_scratch "$work/full" "" "$((first + 8 + second / 2))k"; then
    echo earlier 1 > "$work/full/out-1.png"
    echo earlier 2 > "$work/full/out-2.png"
    before=$(pngs "$work/full/out")
    expect_run "output file system full part-way" 1 \
      "snipt-render: no space left in the output directory $work/full" \
      env TMPDIR="$work" "$render" -r 150 -o "$work/full/out.png" "$work/doc.ps"
    expect_equal "output file system full part-way: the earlier set" "$before" "$(pngs "$work/full/out")"
    expect_equal "output file system full part-way: left beside it" "" "$(hidden "$work/full")"
  fi
}

# Replacing a file keeps what it is.
check_replacing() {
  need gs ghostscript
  need pdfinfo poppler-utils
  need script bsdutils
  "$snipt" < "$sample" > "$work/doc.ps"
  # Its permission bits.
  echo earlier > "$work/private.pdf"
  chmod 600 "$work/private.pdf"
  expect_run "mode 0600" 0 "" "$render" -o "$work/private.pdf" "$work/doc.ps"
  expect_equal "mode 0600: mode" "-rw-------" "$(ls -l "$work/private.pdf" | cut -c1-10)"
  # A symbolic link: the file it points to is replaced, the link stays.
  mkdir "$work/real"
  echo earlier > "$work/real/target.pdf"
  ln -s real/target.pdf "$work/link.pdf"
  expect_run "symbolic link" 0 "" "$render" -o "$work/link.pdf" "$work/doc.ps"
  [ -L "$work/link.pdf" ] || fail "symbolic link: the link was replaced"
  expect_equal "symbolic link: its target's pages" 2 "$(pages "$work/real/target.pdf")"
  expect_equal "symbolic link: left beside the target" "" "$(hidden "$work/real")"
  # Outputs that are no regular file are written as streams.
  mkfifo "$work/fifo.pdf"
  { cat "$work/fifo.pdf" > "$work/from-fifo.pdf"; : > "$work/fifo.read"; } &
  reader=$!
  expect_run "a FIFO" 0 "" "$render" -o "$work/fifo.pdf" "$work/doc.ps"
  [ -p "$work/fifo.pdf" ] || { fail "a FIFO: it was replaced"; kill "$reader"; }
  # A run that failed before it opened the FIFO leaves the reader waiting
  # for a writer: writers that open and close it at once end the wait,
  # whenever the reader comes to open it.
  while [ -p "$work/fifo.pdf" ] && [ ! -e "$work/fifo.read" ]; do
    exec 3<> "$work/fifo.pdf"
    exec 3>&-
  done
  wait "$reader" || true
  expect_equal "a FIFO: pages read from it" 2 "$(pages "$work/from-fifo.pdf")"
  expect_run "/dev/stdout" 0 "" sh -c 'exec "$0" -o /dev/stdout "$1" > "$2"' "$render" \
    "$work/doc.ps" "$work/dev-stdout.pdf"
  expect_equal "/dev/stdout: pages" 2 "$(pages "$work/dev-stdout.pdf")"
  [ -L /dev/stdout ] || [ -c /dev/stdout ] || fail "/dev/stdout was replaced"
  # No PDF onto a terminal, on standard output or named.
  for command in "\"$render\" \"$work/doc.ps\"" "\"$render\" -o /dev/tty \"$work/doc.ps\""; do
    script -qec "$command; echo status \$?" /dev/null > "$work/tty" || true
    expect_equal "a terminal: $command" \
      "snipt-render: a PDF is not written to a terminal: give -o OUT.pdf or redirect it
Try 'snipt-render --help' for more information.
status 2" "$(tr -d '\r' < "$work/tty")"
  done
  # The command line: an empty name, and the file before the options.
  expect_run "-o ''" 2 "snipt-render: option -o needs a file name
Try 'snipt-render --help' for more information." "$render" -o '' "$work/doc.ps"
  expect_run "the file before -o" 0 "" "$render" "$work/doc.ps" -o "$work/after.pdf"
  expect_equal "the file before -o: pages" 2 "$(pages "$work/after.pdf")"
  pages_doc 1 > "$work/one.ps"
  expect_run "-oFILE -rDPI" 0 "" "$render" -r10 "-o$work/joined.PNG" "$work/one.ps"
  expect_equal "-oFILE -rDPI: pages" "joined-1.PNG" "$(cd "$work" && echo joined-*.PNG)"
}

# Limits for unattended use, and the right culprit when space runs out.
check_limits() {
  need gs ghostscript
  "$snipt" < "$sample" > "$work/doc.ps"
  printf '%%!PS\nshowpage\n{ } loop\n' > "$work/endless.ps"
  printf '%%!PS\n{ showpage } loop\n' > "$work/pages.ps"
  pages_doc 5 > "$work/five.ps"
  printf '%%!PS\n[ 1 1 100000 { pop 65535 string } for ]\nshowpage\n' > "$work/greedy.ps"
  mkdir "$work/tmpdir"
  echo earlier > "$work/out.pdf"
  while IFS=';' read -r what option file message; do
    # shellcheck disable=SC2086
    expect_stop "$what" "snipt-render: $work/$file: $message" \
      env TMPDIR="$work/tmpdir" timeout 120 "$render" $option -o "$work/out.pdf" "$work/$file"
    expect_equal "$what: the earlier output" earlier "$(cat "$work/out.pdf")"
    expect_equal "$what: left in TMPDIR" "" "$(ls -A "$work/tmpdir")"
    expect_equal "$what: left beside the output" "" "$(hidden "$work")"
  done <<EOF_CASES
timeout;--timeout 2;endless.ps;not rendered within 2 seconds (--timeout)
too many pages;--max-pages 3;five.ps;more than 3 pages (--max-pages)
endless pages;--max-pages=3;pages.ps;more than 3 pages (--max-pages)
too much memory;--max-memory 300;greedy.ps;not rendered within 300 MiB (--max-memory)
EOF_CASES
  # A writer that stops in its header comments, which are read before gs
  # starts: the wait for them is within --timeout too.
  mkfifo "$work/stalled.ps"
  sh -c 'printf "%%!PS-Adobe-3.0\n%%%%Title: (stdin)\n"; exec sleep 100' > "$work/stalled.ps" &
  writer=$!
  expect_stop "a writer stalled in its header" \
    "snipt-render: $work/stalled.ps: not rendered within 2 seconds (--timeout)" \
    timeout 120 "$render" --timeout 2 -o "$work/out.pdf" "$work/stalled.ps"
  kill "$writer" 2> /dev/null || true
  # Pages by the thousand with few descriptors to spare.
  pages_doc 1500 > "$work/many.ps"
  expect_run "1,500 pages under ulimit -n 64" 0 "" \
    sh -c 'ulimit -n 64 && exec "$0" -o "$1" "$2"' "$render" "$work/many.pdf" "$work/many.ps"
  expect_run "within the limits" 0 "" \
    "$render" --timeout 600 --max-pages 2 --max-memory 1024 -o "$work/in.pdf" "$work/doc.ps"
  # Space runs out in TMPDIR, or where the output goes.
  mkdir "$work/small-tmp" "$work/small-out"
  if mount_scratch "$work/small-tmp" "" 64k; then
    expect_stop "TMPDIR full" "snipt-render: no space left in the temporary directory $work/small-tmp" \
      env TMPDIR="$work/small-tmp" "$render" -o "$work/out.pdf" "$work/doc.ps"
    expect_equal "TMPDIR full: left in it" "" "$(ls -A "$work/small-tmp")"
  fi
  if mount_scratch "$work/small-out" "" 16k; then
    expect_run "output file system full" 1 \
      "snipt-render: no space left in the output directory $work/small-out" \
      "$render" -o "$work/small-out/out.pdf" "$work/doc.ps"
    expect_equal "output file system full: left in it" "" "$(ls -A "$work/small-out")"
  fi
}

run_check
