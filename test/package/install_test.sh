#!/bin/sh
# Installs the build into a scratch prefix and packs it as a .deb; checks
# what lands where, the documents Debian asks for, the package's control
# fields, and runs the installed and the unpacked programs and man pages end
# to end, away from the build and source trees.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -eu
[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR SOURCE_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd) source=$(cd "$2" && pwd)
sample=$source/examples/kirinuki.sjis

. "${0%/*}/../support/checks.sh"
need gs ghostscript
need pdfinfo poppler-utils
need pdffonts poppler-utils
need man man-db
need dpkg-deb dpkg

installed="bin/snipt
bin/snipt-render
bin/sniptv
share/doc/snipt/changelog.gz
share/doc/snipt/copyright
share/doc/snipt/examples/kirinuki.sjis
share/man/man1/snipt-render.1.gz
share/man/man1/snipt.1.gz
share/man/man1/sniptv.1.gz -> snipt.1.gz
share/snipt/cidfmap
share/snipt/font_tables.ps
share/snipt/guard.ps
share/snipt/landscape.ps
share/snipt/prelude.ps
share/snipt/transparent.ps"

# files DIR: the files and links below DIR, a link with its target.
files() {
  (cd "$1" && find . ! -type d \( -type l -printf '%P -> %l\n' -o -printf '%P\n' \) | LC_ALL=C sort)
}

# end_to_end BIN_DIR WHAT: both filters through snipt-render from BIN_DIR,
# run from an empty directory with BIN_DIR first on the PATH.
end_to_end() {
  out=$tmp/out-$2
  mkdir -p "$out"
  if ! (cd "$out" && PATH="$1:$PATH" &&
        snipt < "$sample" | snipt-render -o h.pdf &&
        sniptv < "$sample" | snipt-render -r 50 -o v.png) 2> "$tmp/err"; then
    fail "$2: the programs failed: $(cat "$tmp/err")"
    return
  fi
  expect_equal "$2: PDF pages" 2 "$(pdfinfo "$out/h.pdf" | awk '/^Pages:/ { print $2 }')"
  expect_equal "$2: PDF fonts" "IPAexGothic IPAexMincho " \
    "$(pdffonts "$out/h.pdf" | awk 'NR > 2 { sub(/^[A-Z]+\+/, "", $1); print $1 }' | sort -u | tr '\n' ' ')"
  expect_equal "$2: PNG pages" "v-1.png v-2.png" "$(cd "$out" && echo v-*.png)"
}

# man_pages PREFIX WHAT: man shows all three pages from PREFIX/share/man
# without a warning, and sniptv is the snipt page.
man_pages() {
  for page in snipt sniptv snipt-render; do
    if ! MANPATH=$1/share/man MANWIDTH=80 man --warnings "$page" > "$tmp/$page.txt" 2> "$tmp/err"; then
      fail "$2: man $page: $(cat "$tmp/err")"
    fi
    [ ! -s "$tmp/err" ] || fail "$2: man $page warns: $(cat "$tmp/err")"
  done
  grep -q '^SNIPT(1)' "$tmp/snipt.txt" || fail "$2: man snipt shows no snipt page"
  cmp -s "$tmp/snipt.txt" "$tmp/sniptv.txt" || fail "$2: man sniptv is not the snipt page"
}

# man_example PREFIX WHAT: the first example of snipt(1), its /usr/ read as
# PREFIX/, run from an empty directory with PREFIX/bin first on the PATH,
# writes the document of the source tree's sample text.
man_example() {
  example=$(sed -n '/^\.SH EXAMPLES$/,$p' "$source/docs/snipt.1.in" | sed -n '/^\.EX$/{n;p;q;}')
  case $example in
    *" /usr/share/doc/snipt/examples/"*) ;;
    *) fail "$2: the first example of snipt(1) reads no installed sample: [$example]" ;;
  esac
  mkdir -p "$tmp/example-$2"
  if ! (cd "$tmp/example-$2" && PATH="$1/bin:$PATH" SOURCE_DATE_EPOCH=1735689600 &&
        export SOURCE_DATE_EPOCH && eval "$(printf '%s\n' "$example" | sed "s#/usr/#$1/#g")") \
      2> "$tmp/err"; then
    fail "$2: [$example] failed: $(cat "$tmp/err")"
    return
  fi
  SOURCE_DATE_EPOCH=1735689600 "$build/snipt" < "$sample" > "$tmp/expected.ps"
  output=$(printf '%s\n' "$example" | sed 's/.*> *//')
  cmp -s "$tmp/expected.ps" "$tmp/example-$2/$output" ||
    fail "$2: [$example] did not write the sample's document to $output"
}

# debian_docs PREFIX WHAT: every .gz made without name and time stamp (gzip
# -n), the changelog's latest entry the package's version, and the copyright
# file's licence text that of LICENSE.
debian_docs() {
  for file in $(cd "$1" && find . -name '*.gz' -type f); do
    expect_equal "$2: gzip header of $file" "31 139 8 0 0 0 0 0" \
      "$(od -An -tu1 -N8 "$1/$file" | tr -s ' ' | sed 's/^ //')"
  done
  expect_equal "$2: changelog entry" "snipt (1.0.0) unstable; urgency=medium" \
    "$(gzip -dc "$1/share/doc/snipt/changelog.gz" | head -n 1)"
  copyright=$1/share/doc/snipt/copyright
  expect_equal "$2: copyright format" \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" "$(head -n 1 "$copyright")"
  expect_equal "$2: copyright" "Copyright: 2026 The snipt authors" "$(grep '^Copyright:' "$copyright")"
  sed -n '/^License: Expat$/,$p' "$copyright" | sed '1d; s/^ //; s/^\.$//' > "$tmp/license"
  sed -n '/^Permission/,$p' "$source/LICENSE" | cmp -s - "$tmp/license" ||
    fail "$2: the copyright file's licence text is not that of LICENSE"
}

# The installed tree: exactly these files, the programs executable.
cmake --install "$build" --prefix "$tmp/prefix" > /dev/null
expect_equal "installed files" "$installed" "$(files "$tmp/prefix")"
for program in snipt sniptv snipt-render; do
  [ -x "$tmp/prefix/bin/$program" ] || fail "bin/$program is not executable"
done
end_to_end "$tmp/prefix/bin" installed
man_pages "$tmp/prefix" installed
debian_docs "$tmp/prefix" installed

# The Debian package.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/package" > "$tmp/cpack.log" ||
  { cat "$tmp/cpack.log" >&2; fail "cpack -G DEB failed"; }
deb=$(echo "$tmp"/package/*.deb)
arch=$(dpkg --print-architecture)
expect_equal "package file" "$tmp/package/snipt_1.0.0_$arch.deb" "$deb"
dpkg-deb -I "$deb" control > "$tmp/control"
field() {
  sed -n "s/^$1: //p" "$tmp/control"
}
expect_equal Package snipt "$(field Package)"
expect_equal Version 1.0.0 "$(field Version)"
expect_equal Architecture "$arch" "$(field Architecture)"
expect_equal Section text "$(field Section)"
expect_equal Recommends \
  "ghostscript, fonts-ipaexfont-mincho, fonts-ipaexfont-gothic, fontconfig, poppler-utils" \
  "$(field Recommends)"
# The programs link the C library, and snipt-render libpng: the C++ runtime
# is linked into them.
case $(field Depends) in
  *libstdc++* | *libgcc*) fail "Depends names the C++ runtime, which the programs link in: [$(field Depends)]" ;;
  *"libc6 (>= "*libpng16-16* | *libpng16-16*"libc6 (>= "*) ;;
  *) fail "Depends lacks the C library or libpng (dpkg-shlibdeps): [$(field Depends)]" ;;
esac
expect_equal Description "Japanese text as a cut-out letter collage in PostScript" "$(field Description)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
expect_equal "packaged programs' modes" "-rwxr-xr-x -rwxr-xr-x -rwxr-xr-x " \
  "$(dpkg-deb -c "$deb" | awk '$NF ~ /usr\/bin\/./ { printf "%s ", $1 }')"
dpkg-deb -x "$deb" "$tmp/root"
expect_equal "packaged files" "$(printf '%s\n' "$installed" | sed 's#^#usr/#')" "$(files "$tmp/root")"
for program in snipt sniptv; do
  if readelf -S "$tmp/root/usr/bin/$program" | grep -q '\.symtab'; then
    fail "usr/bin/$program is not stripped"
  fi
done
end_to_end "$tmp/root/usr/bin" unpacked
man_pages "$tmp/root/usr" unpacked
man_example "$tmp/root/usr" unpacked
debian_docs "$tmp/root/usr" unpacked

[ "$failures" -eq 0 ] || { echo "install: $failures checks failed" >&2; exit 1; }
echo "install: passed"
