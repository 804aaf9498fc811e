#!/bin/sh
# Installs the build into a scratch prefix and packs it as a .deb; checks
# what lands where, the package's control fields, and runs the installed and
# the unpacked programs end to end, away from the build and source trees.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -eu
[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR SOURCE_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd) source=$(cd "$2" && pwd)
sample=$source/examples/kirinuki.sjis

. "${0%/*}/../test/checks.sh"

installed="bin/snipt
bin/snipt-render
bin/sniptv
share/man/man1/snipt-render.1
share/man/man1/snipt.1
share/man/man1/sniptv.1
share/snipt/cidfmap
share/snipt/guard.ps
share/snipt/prelude.ps"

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

# The installed tree: exactly these files, the programs executable.
cmake --install "$build" --prefix "$tmp/prefix" > /dev/null
expect_equal "installed files" "$installed" "$(cd "$tmp/prefix" && find . -type f | sed 's#^\./##' | sort)"
for program in snipt sniptv snipt-render; do
  [ -x "$tmp/prefix/bin/$program" ] || fail "bin/$program is not executable"
done
end_to_end "$tmp/prefix/bin" installed

# man finds all three pages in the installed tree; sniptv is the snipt page.
for page in snipt sniptv snipt-render; do
  if ! MANPATH=$tmp/prefix/share/man MANWIDTH=80 man --warnings "$page" > "$tmp/page" 2> "$tmp/err"; then
    fail "man $page: $(cat "$tmp/err")"
  fi
  [ ! -s "$tmp/err" ] || fail "man $page warns: $(cat "$tmp/err")"
done
expect_equal "man -w sniptv" "$tmp/prefix/share/man/man1/snipt.1" \
  "$(MANPATH=$tmp/prefix/share/man man -w sniptv)"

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
expect_equal Recommends "ghostscript, fonts-ipaexfont-mincho, fonts-ipaexfont-gothic" "$(field Recommends)"
expect_equal "Depends, Pre-Depends" "" "$(grep -E '^(Pre-)?Depends:' "$tmp/control" || true)"
expect_equal Description "Japanese text as a cut-out letter collage in PostScript" "$(field Description)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
expect_equal "packaged files" "$(printf '%s\n' "$installed" | sed 's#^#usr/#')" \
  "$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's#^\./##' | sort)"
expect_equal "packaged programs' modes" "-rwxr-xr-x -rwxr-xr-x -rwxr-xr-x " \
  "$(dpkg-deb -c "$deb" | awk '$NF ~ /usr\/bin\/./ { printf "%s ", $1 }')"
dpkg-deb -x "$deb" "$tmp/root"
end_to_end "$tmp/root/usr/bin" unpacked

[ "$failures" -eq 0 ] || { echo "install: $failures checks failed" >&2; exit 1; }
echo "install: passed"
