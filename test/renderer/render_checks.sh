# What the shell tests of snipt-render share, sourced by each after its
# checks="..." line: the arguments, the sample text, the font map, the
# scratch directory and failure counts of test/support/checks.sh, the
# helpers of more than one script, and run_check, which runs the check
# named on the command line and reports it.
[ $# -eq 5 ] || { echo "usage: $0 CHECK SNIPT SNIPTV SNIPT_RENDER SOURCE_DIR" >&2; exit 2; }
check=$1 snipt=$2 sniptv=$3 render=$4 source=$5
# The font map snipt-render uses: below its directory in a build tree,
# beside it in an installed or source tree.
share=${render%/*}/share/snipt
[ -f "$share/cidfmap" ] || share=${render%/*}/../share/snipt
sample=$source/examples/kirinuki.sjis
# The checkers of rendered pages.
oracles=$source/test/oracles

. "$source/test/support/checks.sh"
work=$tmp

# The width and height of a PNG file, from its header.
png_size() {
  od -An -tu1 -j16 -N8 "$1" |
    awk '{ printf "%dx%d\n", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8 }'
}

# mount_scratch DIR [ro] [SIZE]: a tmpfs of SIZE (64k) on DIR, unmounted on
# exit; fails, saying why, where the test may not mount.
mounts=
mount_scratch() {
  if ! mount -t tmpfs -o "size=${3:-64k}${2:+,$2}" snipt-test "$1" 2> /dev/null; then
    echo "SKIP: cannot mount a tmpfs on $1 (not root, or no CAP_SYS_ADMIN)" >&2
    return 1
  fi
  mounts="$1 $mounts"
  trap 'for m in $mounts; do umount "$m"; done; rm -rf "$tmp"' EXIT
}

# pngs OUT[.png]: the pages OUT-*.png, in page order, with their sums.
pngs() {
  base=${1%.png}
  for page in $(cd "${base%/*}" && ls | grep -E "^${base##*/}-[0-9]+\.png\$" | sort -t- -k2 -n); do
    printf '%s %s\n' "$page" "$(cksum < "${base%/*}/$page")"
  done
}

# hidden DIR: files of snipt-render's own left in DIR.
hidden() {
  ls -A "$1" | grep '^\.snipt-render' || true
}

# pages_doc N: a document of N empty pages.
pages_doc() {
  printf '%%!PS\n'
  i=0
  while [ "$i" -lt "$1" ]; do printf '%d 0 moveto showpage\n' "$i"; i=$((i + 1)); done
}

# tree WHERE: a copy of the installed tree that snipt-render finds its font
# map in, for a map or prelude changed on purpose.
tree() {
  mkdir -p "$1/bin" "$1/share/snipt"
  cp "$render" "$1/bin/snipt-render"
  cp "$share/cidfmap" "$share/guard.ps" "$share/prelude.ps" "$share/font_tables.ps" \
    "$share/transparent.ps" "$share/landscape.ps" "$1/share/snipt/"
}

# differing_codes RENDER FONT FIRST LAST: the JIS codes from FIRST to LAST
# (hex, within one block of rows) whose glyph outline in FONT-V differs from
# the one in FONT-H moved to the vertical origin, as the document sees them
# when RENDER renders it.
differing_codes() {
  cat > "$work/compare.ps" <<EOF
%!PS
/H /$2-H findfont 100 scalefont def
/V /$2-V findfont 100 scalefont def
/code 2 string def
/box { { pathbbox } stopped { [ 0 0 0 0 ] } { 4 array astore } ifelse } def
16#$3 -8 bitshift 1 16#$4 -8 bitshift { /row exch def
  16#21 1 16#7e { /cell exch def
    /c row 256 mul cell add def
    c 16#$3 ge c 16#$4 le and {
      code 0 row put code 1 cell put
      newpath H setfont 0 0 moveto code true charpath box /h exch def
      newpath V setfont 50 88 moveto code true charpath box /v exch def
      false 0 1 3 { dup h exch get exch v exch get sub abs 0.05 gt or } for
      { c 16 10 string cvrs print ( ) print } if
    } if
  } for
} for
flush newpath showpage
EOF
  # What the document prints comes on snipt-render's standard error, each
  # line after "gs: ".
  "$1" -o "$work/compare.pdf" "$work/compare.ps" 2>&1 | sed 's/^gs: //'
}

# with_fault FAULT COMMAND...: the command with the fault shim preloaded
# (test/support/fault_shim.cpp, as the build names it in SNIPT_FAULT_SHIM),
# which an ASan build lets come first.
with_fault() {
  fault=$1
  shift
  env LD_PRELOAD="${SNIPT_FAULT_SHIM:?the path of the fault shim}" SNIPT_FAULT="$fault" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" "$@"
}

# expect_run WHAT STATUS MESSAGE COMMAND...: the command exits with STATUS
# and writes MESSAGE as its whole standard error.
expect_run() {
  what=$1 status=$2 message=$3
  shift 3
  set +e
  "$@" > "$work/out" 2> "$work/err"
  actual=$?
  set -e
  expect_equal "$what: exit status" "$status" "$actual"
  expect_equal "$what: message" "$message" "$(cat "$work/err")"
}

# expect_stop WHAT LINE COMMAND...: the command exits with 1 and LINE is the
# last line of its standard error, after what Ghostscript said.
expect_stop() {
  what=$1 line=$2
  shift 2
  set +e
  "$@" > "$work/out" 2> "$work/err"
  actual=$?
  set -e
  expect_equal "$what: exit status" 1 "$actual"
  expect_equal "$what: last line" "$line" "$(tail -n 1 "$work/err")"
}

# pages PDF: its number of pages.
pages() {
  pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ { print $2 }'
}

# gs_children PID: the gs processes PID started.
gs_children() {
  ps -o pid=,comm= --ppid "$1" | awk '$2 == "gs" { print $1 }'
}

# ends_after WHAT SIGNAL PID: sends SIGNAL to PID and waits up to 10 s for
# it to end; fails, with status 1, when it still runs.
ends_after() {
  kill -s "$2" "$3"
  for _ in $(seq 100); do
    kill -0 "$3" 2> /dev/null || return 0
    sleep 0.1
  done
  fail "$1: snipt-render still runs 10 s after the signal"
  return 1
}

# fonts_of PDF: "NAME TYPE ENCODING EMBEDDED" of each font it has, the
# subset prefix left off, joined by |.
fonts_of() {
  pdffonts "$1" | awk 'NR > 2 { sub(/^[A-Z]+\+/, "", $1); print $1, $2, $3, $4, $5 }' |
    sort -u | paste -sd'|'
}

# ink_of PDF: "ink" or "none" for each page, from Ghostscript's inkcov.
ink_of() {
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=inkcov -sOutputFile=- "$1" 2>&1 |
    awk '/CMYK/ { printf "%s%s", sep, ($4 > 0 ? "ink" : "none"); sep = " " }'
}

# The check named, then its failures counted.
run_check() {
  case " $checks " in
    *" $check "*) "check_$check" ;;
    *) echo "unknown check: $check" >&2; exit 2 ;;
  esac
  [ "$failures" -eq 0 ] || { echo "$check: $failures failed" >&2; exit 1; }
  echo "$check: passed"
}
