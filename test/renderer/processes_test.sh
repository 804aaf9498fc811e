#!/bin/sh
# snipt-render's processes: Ghostscript sealed in its sandbox, signals,
# progress on a terminal, the deadline and the children it starts.
# Through the real programs, Ghostscript and the IPAex fonts.
# Usage: processes_test.sh CHECK SNIPT SNIPTV SNIPT_RENDER SOURCE_DIR
# CHECK is one of the checks below, each a function check_CHECK; the build
# reads the list from here.
set -eu
checks="sandbox signals progress sealed deadline children"
. "${0%/*}/render_checks.sh"

# The document can write, delete and rename nothing but its own output: not
# in the shared temporary directory, not beside its output, and gs's own
# temporary directory goes when the render ends.
check_sandbox() {
  need gs ghostscript
  shared_tmp=${TMPDIR:-/tmp}
  victim=$(mktemp "$shared_tmp/snipt-render-victim.XXXXXX")
  trap 'rm -rf "$tmp" "$victim" "$victim-new"' EXIT
  echo kept > "$victim"
  mkdir "$work/dest" "$work/tmpdir"
  while IFS=';' read -r what body; do
    printf '%%!PS\n%s\nshowpage\n' "$body" > "$work/attack.ps"
    expect_stop "$what" "snipt-render: gs could not render $work/attack.ps" \
      "$render" -o "$work/dest/attack.pdf" "$work/attack.ps"
    expect_equal "$what: the victim" kept "$(cat "$victim" 2>/dev/null)"
    [ ! -e "$victim-new" ] || fail "$what: $victim-new was made"
    expect_equal "$what: the output directory" "" "$(ls -A "$work/dest")"
  done <<EOF
deletes a file in $shared_tmp;($victim) deletefile
renames a file in $shared_tmp;($victim) ($victim-new) renamefile
makes a file in $shared_tmp;($victim-new) (w) file closefile
writes beside its output;($work/dest/outside) (w) file closefile
EOF
  # Its own temporary files are removed with the directory: from the last one
  # .tempfile makes, the document goes on to write into that directory.
  printf '%%!PS\nnull (w) .tempfile closefile (x) concatstrings (w) file closefile showpage\n' \
    > "$work/own.ps"
  TMPDIR=$work/tmpdir "$render" < "$work/own.ps" > "$work/own.pdf" ||
    fail "a document writing into its temporary directory: not rendered"
  expect_equal "its temporary directory, after" "" "$(ls -A "$work/tmpdir")"
}

# A render stopped by a signal leaves the earlier output as it was, and no
# temporary file, directory or gs process behind.
check_signals() {
  need gs ghostscript
  # A page, then a loop that never ends.
  printf '%%!PS\nshowpage\n{ } loop\n' > "$work/endless.ps"
  mkdir "$work/dest" "$work/tmpdir"
  for case in "INT 130" "TERM 143" "HUP 129" "QUIT 131" "PIPE 141"; do
    signal=${case% *} expected=${case#* }
    echo earlier > "$work/dest/endless.pdf"
    # Started in the background here, so the signal must be let through;
    # the wrapper tells a death by the signal from an exit with its number.
    rm -f "$work/how" "$work/pid"
    env --default-signal=INT,TERM,HUP,QUIT,PIPE TMPDIR="$work/tmpdir" python3 -c '
import os, sys
pid = os.fork()
if pid == 0:
    os.execv(sys.argv[3], sys.argv[3:])
open(sys.argv[2] + ".new", "w").write("%d" % pid)
os.rename(sys.argv[2] + ".new", sys.argv[2])
_, status = os.waitpid(pid, 0)
how = "signal %d" % os.WTERMSIG(status) if os.WIFSIGNALED(status) else "exit %d" % os.WEXITSTATUS(status)
open(sys.argv[1], "w").write(how)
sys.exit(128 + os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status))' \
      "$work/how" "$work/pid" "$render" -o "$work/dest/endless.pdf" "$work/endless.ps" 2> "$work/err" &
    wrapper=$!
    for _ in $(seq 600); do
      [ ! -e "$work/pid" ] || break
      sleep 0.1
    done
    pid=$(cat "$work/pid" 2> /dev/null || true)
    if [ -z "$pid" ]; then
      fail "$signal: snipt-render did not start"
      kill "$wrapper"
      continue
    fi
    # Once gs has run for a second it is past the first page.
    running=
    for _ in $(seq 600); do
      running=$(gs_children "$pid")
      [ -z "$running" ] || break
      sleep 0.1
    done
    sleep 1
    running=$(gs_children "$pid")
    [ -n "$running" ] || fail "$signal: gs did not start rendering"
    expect_equal "$signal: beside the output while gs runs" "endless.pdf" "$(ls -A "$work/dest")"
    if ! ends_after "$signal" "$signal" "$pid"; then
      # What it waits for, so that the test goes on.
      [ -z "$running" ] || kill $running
      kill -s KILL "$pid"
    fi
    set +e
    wait "$wrapper" 2> /dev/null
    status=$?
    set -e
    expect_equal "$signal: exit status" "$expected" "$status"
    expect_equal "$signal: how it ended" "signal $((expected - 128))" "$(cat "$work/how" 2>/dev/null)"
    expect_equal "$signal: message" "" "$(cat "$work/err")"
    expect_equal "$signal: the earlier output" earlier "$(cat "$work/dest/endless.pdf")"
    expect_equal "$signal: left in the directory" "endless.pdf" "$(ls -A "$work/dest")"
    expect_equal "$signal: left in TMPDIR" "" "$(ls -A "$work/tmpdir")"
    for gs_pid in $running; do
      if kill -0 "$gs_pid" 2> /dev/null; then
        fail "$signal: gs $gs_pid still runs"
        kill "$gs_pid"
      fi
    done
  done
  # After SIGKILL of the program, which cannot clean up, gs ends too.
  env TMPDIR="$work/tmpdir" "$render" -o "$work/dest/endless.pdf" "$work/endless.ps" 2> /dev/null &
  pid=$!
  running=
  for _ in $(seq 100); do
    running=$(gs_children "$pid")
    [ -z "$running" ] || break
    sleep 0.1
  done
  [ -n "$running" ] || fail "KILL: gs did not start"
  kill -s KILL "$pid"
  wait "$pid" 2> /dev/null || true
  # It could not remove its work directory.
  rm -rf "$work/tmpdir"/snipt-render.*
  # Ended is dead or a zombie: whoever adopted gs may reap it late.
  alive() {
    [ -n "$1" ] && [ -e "/proc/$1" ] && [ "$(awk '{ print $3 }' "/proc/$1/stat" 2> /dev/null)" != Z ]
  }
  for _ in $(seq 100); do
    alive "$running" || break
    sleep 0.1
  done
  if alive "$running"; then
    fail "KILL: gs $running still runs 10 s after snipt-render was killed"
    kill $running
  fi
}

# A line a page when standard error is a terminal, with the total when the
# document gives it; nothing when it is not.
check_progress() {
  need gs ghostscript
  need script bsdutils
  "$snipt" < "$sample" > "$work/doc.ps"
  expect_run "not a terminal" 0 "" "$render" -o "$work/quiet.pdf" "$work/doc.ps"
  script -qec "\"$render\" -o \"$work/file.pdf\" \"$work/doc.ps\"" /dev/null > "$work/tty" ||
    fail "on a terminal: render failed"
  expect_equal "on a terminal, from a file" \
    "snipt-render: page 1 of 2 snipt-render: page 2 of 2 " "$(tr -d '\r' < "$work/tty" | tr '\n' ' ')"
  script -qec "\"$render\" -o \"$work/stdin.pdf\" < \"$work/doc.ps\"" /dev/null > "$work/tty" ||
    fail "on a terminal: render failed"
  expect_equal "on a terminal, from standard input" \
    "snipt-render: page 1 snipt-render: page 2 " "$(tr -d '\r' < "$work/tty" | tr '\n' ' ')"
  # The terminal that counts is standard error's.
  script -qec "\"$render\" -o \"$work/err.pdf\" \"$work/doc.ps\" 2> \"$work/err.txt\"" /dev/null \
    > "$work/tty" || fail "standard output a terminal: render failed"
  expect_equal "standard output a terminal, standard error not" "" "$(cat "$work/err.txt" "$work/tty")"
  script -qec "\"$render\" \"$work/doc.ps\" > \"$work/out.pdf\"" /dev/null > "$work/tty" ||
    fail "standard error a terminal: render failed"
  expect_equal "standard error a terminal, standard output not" \
    "snipt-render: page 1 of 2 snipt-render: page 2 of 2 " "$(tr -d '\r' < "$work/tty" | tr '\n' ' ')"
}

# Nothing of the caller's environment reaches Ghostscript, nothing the
# document sends to standard output reaches the user's, and nothing the
# document writes stands in for what snipt-render reports.
check_sealed() {
  need gs ghostscript
  need pdfinfo poppler-utils
  mkdir "$work/evil"
  printf '%%!PS\n(%%pipe%%id > %s/ran.txt) (w) file closefile\nshowpage\n' "$work" > "$work/pipe.ps"
  for variable in GS_OPTIONS=-dNOSAFER GS_LIB=$work/evil GS_FONTPATH=$work/evil GS_DEVICE=txtwrite \
      GS_LIB=$work/evil:$work/evil GS_OPTIONS=-sDEVICE=txtwrite; do
    expect_stop "$variable: %pipe%" "snipt-render: gs could not render $work/pipe.ps" \
      env GS_OPTIONS=-dNOSAFER "$variable" "$render" -o "$work/pipe.pdf" "$work/pipe.ps"
    [ ! -e "$work/ran.txt" ] || fail "$variable: the document ran a command"
    rm -f "$work/ran.txt"
  done
  "$snipt" < "$sample" > "$work/doc.ps"
  # What gs is given: a gs that shows its environment, as it came from
  # execve, and its descriptors, then fails.
  mkdir "$work/showing"
  cat > "$work/showing/gs" <<EOF_GS
#!/bin/sh
tr '\\0' '\\n' < /proc/\$\$/environ | sort > "$work/environment"
ls -l /proc/\$\$/fd > "$work/descriptors"
exit 1
EOF_GS
  chmod +x "$work/showing/gs"
  mkdir "$work/tmpdir"
  env GS_OPTIONS=-dNOSAFER HOME=/root LD_PRELOAD= PATH="$work/showing:$PATH" TMPDIR="$work/tmpdir" \
    "$render" -o "$work/shown.pdf" "$work/doc.ps" 9< "$work/doc.ps" 2> /dev/null || true
  expect_equal "the environment of gs" "LC_ALL=C PATH=/usr/bin:/bin TMPDIR=$work/tmpdir/snipt-render.X/gs" \
    "$(sed 's#/snipt-render\.[^/]*/#/snipt-render.X/#' "$work/environment" | tr '\n' ' ' | sed 's/ $//')"
  # Below 10: the shell that plays gs keeps its script and saved
  # descriptors at 10 and above.
  expect_equal "the descriptors of gs" "0 1 2 3 " \
    "$(awk 'NF > 3 && $(NF - 2) < 10 { print $(NF - 2) }' "$work/descriptors" | sort -n | tr '\n' ' ')"
  expect_equal "the environment of gs: its directory, after" "" "$(ls -A "$work/tmpdir")"
  expect_run "hostile GS_ variables: a render" 0 "" \
    env GS_OPTIONS=-dFirstPage=2 GS_DEVICE=txtwrite GS_LIB=$work/evil "$render" -o "$work/doc.pdf" "$work/doc.ps"
  expect_equal "hostile GS_ variables: pages" 2 "$(pages "$work/doc.pdf")"

  # A second PDF for %stdout goes nowhere.
  printf '%%!PS\nshowpage\n<< /OutputFile (%%stdout) >> setpagedevice\nshowpage\n' > "$work/stdout.ps"
  "$render" "$work/stdout.ps" > "$work/one.pdf" || fail "%stdout document: not rendered"
  expect_equal "%stdout document: PDFs on standard output" 1 "$(grep -c -a '^%PDF-' "$work/one.pdf")"
  "$render" -o "$work/named.pdf" "$work/stdout.ps" > "$work/out" || fail "%stdout document to a file"
  expect_equal "%stdout document with -o: standard output" "" "$(cat "$work/out")"

  # Status lines written where the old status file was, on the descriptor
  # of the channel and through the guard's own procedures.
  printf '%%!PS\nshowpage\n' > "$work/plain.ps"
  "$render" -o "$work/good.pdf" "$work/plain.ps"
  cp "$work/good.pdf" "$work/good.copy"
  # The old status file lay in the document's temporary directory.
  status_file='null (w) .tempfile closefile dup length 1 sub -1 0 {
    2 copy get 47 eq { 1 add 0 exch getinterval exit } { pop } ifelse } for (status) concatstrings'
  while IFS=';' read -r what status message body; do
    printf '%%!PS\n/status /SniptStatus where { pop SniptStatus } { %s } ifelse def\n%s\n' \
      "$status_file" "$body" > "$work/forge.ps"
    expect_run "$what" "$status" "$message" "$render" -o "$work/forged.pdf" "$work/forge.ps"
  done <<EOF_CASES
status file: a missing font;0;;showpage { status (w) file dup (missing GothicBBB-Medium\n) writestring closefile } stopped pop quit
status file: an unknown font;0;;showpage { status (w) file dup (missing Foo\n) writestring closefile } stopped pop quit
status file: empty;0;;showpage { status (w) file dup (empty\n) writestring closefile } stopped pop quit
status file: not a number;0;;showpage { status (w) file dup (pages x\n) writestring closefile } stopped pop quit
status file: pages of a document without any;1;snipt-render: $work/forge.ps: the document has no pages;{ status (w) file dup (pages 3\n) writestring closefile } stopped pop quit
the channel's descriptor;0;;{ (/dev/fd/3) (w) file (missing Ryumin-Light\n) writestring } stopped pop showpage
the guard's procedure;1;snipt-render: $work/forge.ps: the document has no pages;SniptRender /run_document get { exec } stopped pop quit
EOF_CASES
  cmp -s "$work/good.pdf" "$work/good.copy" || fail "a forging document changed another output"
}

# --timeout holds over the whole run: the wait for the first bytes, for a
# writer of a FIFO, the spooling of a document for -j and the wait for a
# FIFO output's reader.
check_deadline() {
  need gs ghostscript
  mkfifo "$work/no-writer" "$work/silent" "$work/header" "$work/no-reader"
  mkdir "$work/png"
  "$snipt" < "$sample" > "$work/doc.ps"
  # Writers held open here, that write no more than a document's start.
  exec 8<> "$work/silent" 9<> "$work/header"
  "$snipt" < "$sample" | head -c 2000 >&9
  while IFS=';' read -r what name options input; do
    # shellcheck disable=SC2086
    expect_stop "$what" "snipt-render: $name: not rendered within 1 seconds (--timeout)" \
      timeout 60 "$render" --timeout 1 $options < "$input"
  done <<EOF_CASES
no first bytes;standard input;-o $work/out.pdf;$work/silent
a FIFO with no writer;$work/no-writer;-o $work/out.pdf $work/no-writer;/dev/null
spooling for -j;standard input;-j 2 -o $work/png/out.png;$work/header
a FIFO output with no reader;standard input;-o $work/no-reader;$work/doc.ps
EOF_CASES
  exec 8<&- 9<&-
}

# fc-match, for a font's fontconfig name, is sealed as gs is and ends with
# snipt-render; a signal ends the wait for a FIFO's writer as any other.
check_children() {
  need gs ghostscript
  need pdfinfo poppler-utils
  "$snipt" < "$sample" > "$work/doc.ps"
  mkdir "$work/slow" "$work/tmpdir"
  cat > "$work/slow/fc-match" <<EOF_FC
#!/bin/sh
ls -l /proc/\$\$/fd > "$work/descriptors"
trap '' TERM INT HUP
echo \$\$ > "$work/fc-match.pid"
sleep 60
EOF_FC
  chmod +x "$work/slow/fc-match"
  mkfifo "$work/no-writer" "$work/no-reader"
  while IFS=';' read -r what ready options; do
    rm -f "$work/fc-match.pid"
    # shellcheck disable=SC2086
    env PATH="$work/slow:$PATH" TMPDIR="$work/tmpdir" "$render" $options \
      < /dev/null > /dev/null 2> "$work/err" 9< "$work/doc.ps" &
    pid=$!
    # Until it waits: for fc-match, or asleep on the FIFO.
    for _ in $(seq 600); do
      case $ready in
        fc-match) [ ! -s "$work/fc-match.pid" ] || break ;;
        reader) [ "$(cat "/proc/$pid/wchan" 2> /dev/null)" != wait_for_partner ] || break ;;
        *) [ "$(awk '{ print $3 }' "/proc/$pid/stat" 2> /dev/null)" != S ] || break ;;
      esac
      sleep 0.1
    done
    ends_after "$what" TERM "$pid" || kill -s KILL "$pid"
    set +e
    wait "$pid"
    status=$?
    set -e
    expect_equal "$what: exit status" 143 "$status"
    expect_equal "$what: message" "" "$(cat "$work/err")"
    expect_equal "$what: left in TMPDIR" "" "$(ls -A "$work/tmpdir")"
    child=$(cat "$work/fc-match.pid" 2> /dev/null || true)
    if [ -n "$child" ] && [ -e "/proc/$child" ]; then
      fail "$what: fc-match $child still runs"
      kill -s KILL "$child"
    fi
  done <<EOF_CASES
SIGTERM while fc-match runs;fc-match;--mincho Some-Family -o $work/out.pdf $work/doc.ps
SIGTERM while a FIFO has no writer;asleep;-o $work/out.pdf $work/no-writer
SIGTERM while a FIFO output has no reader;reader;-o $work/no-reader $work/doc.ps
EOF_CASES
  # Below 10: the shell that plays fc-match keeps its script at 10 and above.
  expect_equal "the descriptors of fc-match" "0 1 2 " \
    "$(awk 'NF > 3 && $(NF - 2) < 10 { print $(NF - 2) }' "$work/descriptors" | sort -n | tr '\n' ' ')"

  # Standard input and output set not to block: a late input is waited
  # for, a slow reader written to as it reads.
  "$render" -o "$work/ref.pdf" "$work/doc.ps"
  python3 - "$render" "$work/doc.ps" "$work/late.pdf" "$work/slow.pdf" <<'EOF_PY' || fail "non-blocking descriptors"
import fcntl, os, subprocess, sys, time
render, doc, late, slow = sys.argv[1:]
def nonblocking(fd):
    fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)
# Input 0.3 s late on a non-blocking pipe.
r, w = os.pipe()
nonblocking(r)
child = subprocess.Popen([render, "-o", late], stdin=r)
os.close(r)
time.sleep(0.3)
with os.fdopen(w, "wb") as f:
    f.write(open(doc, "rb").read())
if child.wait() != 0:
    sys.exit("late input: exit %d" % child.returncode)
# Output to a non-blocking pipe whose reader starts late.
r, w = os.pipe()
nonblocking(w)
child = subprocess.Popen([render, doc], stdout=w)
os.close(w)
time.sleep(0.5)
with os.fdopen(r, "rb") as f, open(slow, "wb") as out:
    out.write(f.read())
if child.wait() != 0:
    sys.exit("slow reader: exit %d" % child.returncode)
EOF_PY
  expect_equal "late non-blocking input: pages" "$(pages "$work/ref.pdf")" "$(pages "$work/late.pdf")"
  expect_equal "non-blocking output to a slow reader: pages" "$(pages "$work/ref.pdf")" \
    "$(pages "$work/slow.pdf")"
}

run_check
