#!/bin/sh
# Runs every command of the sh blocks of the README and of docs/HACKING.md
# (the developers' commands), so that none goes stale, and holds every file
# they write to a pattern of .gitignore.
# Commands run in a scratch directory that holds examples/ and a UTF-8
# notes.txt, with the programs installed into a scratch prefix first on the
# PATH and ./build/ standing for the build directory; after the README's
# set -o pipefail, in bash with that option. A command that needs
# root, a printer or the whole build is run in an equivalent form, or
# checked against what CI runs; a command no rule knows fails the test.
# Usage: readme_test.sh BUILD_DIR SOURCE_DIR
set -eu
[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR SOURCE_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd) source=$(cd "$2" && pwd)

. "${0%/*}/../support/checks.sh"
need gs ghostscript
need pdftocairo poppler-utils

work=$tmp/work
mkdir -p "$work" "$tmp/stubs"
cp -R "$source/examples" "$work/"
# ～ and — are where iconv's SHIFT_JIS table would stop.
printf '%s\n' '雑誌の切り抜き' '駅の前で～古い雑誌を拾った—' '「今日は、いい日になりそうだ。」' \
  > "$work/notes.txt"
cmake --install "$build" --prefix "$tmp/prefix" > /dev/null

# lpr without a printer: keeps what it is given, and takes only PDF or
# PostScript.
cat > "$tmp/stubs/lpr" <<EOF
#!/bin/sh
cat "\$@" > "$tmp/printed"
case \$(head -c 4 "$tmp/printed") in
  %PDF | %!PS) echo "lpr" >> "$tmp/print-jobs" ;;
  *) echo "lpr: not PDF or PostScript" >&2; exit 1 ;;
esac
EOF
chmod +x "$tmp/stubs/lpr"

# The packages CI installs.
ci_packages=$(sed -n '/apt-get install/,/^$/p' "$source/.ci/run" | tr -d '\\' | tr -s ' \n' '\n\n')

# in_work COMMAND: runs it in the scratch directory with the test's PATH
# and shell, its output in $tmp/out and $tmp/err.
shell="sh -e"
in_work() {
  printf '%s\n' "$1" > "$tmp/command"
  (cd "$work" && PATH="$tmp/prefix/bin:$tmp/stubs:$PATH" $shell "$tmp/command" < /dev/null) \
    > "$tmp/out" 2> "$tmp/err"
}

# run COMMAND WHAT: runs it, failing WHAT if it fails.
run() {
  if ! in_work "$1"; then
    fail "[$2] failed: $(cat "$tmp/err")"
    return 1
  fi
}

# ignored FILE: whether a pattern of .gitignore for the top folder names it.
ignored() {
  while IFS= read -r pattern; do
    case $pattern in
      */) ;;
      /*) case $1 in ${pattern#/}) return 0 ;; esac ;;
    esac
  done < "$source/.gitignore"
  return 1
}

# The files a command writes with -o or >, each there and not empty, and
# ignored by git where a clone's top folder holds them.
check_outputs() {
  for word in $(printf '%s\n' "$1" | tr ' ' '\n' | awk 'prev == "-o" || prev == ">" { print } { prev = $0 }'); do
    case $word in
      *.png) file=${word%.png}-1.png ;;
      *.svg) file=${word%.svg}-1.svg ;;
      *) file=$word ;;
    esac
    [ -s "$work/$file" ] || fail "[$1] wrote no $file"
    ignored "$file" || fail "[$1] writes $file, which .gitignore does not name"
  done
}

# glyph_codes DOCUMENT: the JIS code of every glyph fragment, in order.
glyph_codes() {
  awk '{ sub(/\r$/, "") } $0 == "gs" { glyph = 1; next }
       glyph && match($0, /<[0-9a-f][0-9a-f][0-9a-f][0-9a-f]>/) { print substr($0, RSTART + 1, 4); glyph = 0 }' "$1"
}

# check_collage COMMAND WHAT: the filter of an "iconv ... | FILTER | ..." or
# a "FILTER -u ... < notes.txt | ..." recipe draws every character of
# notes.txt, ～ (JIS 2141) as glyph 12 and — (213d) as glyph 21, where the
# text has them.
check_collage() {
  case $1 in
    iconv*) filter=${1#* | } first="${1%% | *} | ${filter%% | *}" ;;
    *) first=${1%% | *} ;;
  esac
  run "$first > collage.ps" "$2" || return
  characters=$(tr -d '\n' < "$work/notes.txt" | iconv -f UTF-8 -t UTF-32LE | wc -c)
  glyph_codes "$work/collage.ps" > "$tmp/codes"
  expect_equal "[$2] glyphs" $((characters / 4)) "$(wc -l < "$tmp/codes")"
  expect_equal "[$2] glyphs 12 and 21" "2141 213d" "$(sed -n '12p; 21p' "$tmp/codes" | tr '\n' ' ' | sed 's/ $//')"
}

sh_blocks() {
  awk '/^```sh$/ { block = 1; next } /^```/ { block = 0 } block && NF && !/^#/' "$1"
}
[ -n "$(sh_blocks "$source/docs/HACKING.md")" ] || fail "no commands found in docs/HACKING.md"
commands=$(sh_blocks "$source/README.md"; sh_blocks "$source/docs/HACKING.md")
[ -n "$commands" ] || fail "no commands found in README.md"
count=0
updated=no
printf '%s\n' "$commands" > "$tmp/commands"
while IFS= read -r command; do
  count=$((count + 1))
  case $command in
    "set -o pipefail")
      shell="bash -e -o pipefail"
      # The table the README warns of: the conversion fails, and now so does
      # the pipeline.
      ! in_work "iconv -f UTF-8 -t SHIFT_JIS notes.txt | snipt > /dev/null" ||
        fail "[$command] a pipeline with a failed conversion passes"
      ;;
    "iconv -f UTF-8 -t "*" notes.txt | "*)
      in_build=$(printf '%s\n' "$command" | sed "s#\./build/#$build/#g")
      run "$in_build" "$command" && check_outputs "$command" && check_collage "$in_build" "$command"
      ;;
    "for s in 1 2 3 4 5; do "*)
      run "$command" "$command" &&
        for s in 1 2 3 4 5; do
          [ -s "$work/notes-$s.pdf" ] || fail "[$command] wrote no notes-$s.pdf"
          ignored "notes-$s.pdf" || fail "[$command] writes notes-$s.pdf, which .gitignore does not name"
        done
      ;;
    *"snipt -u "*"< notes.txt | "* | *"sniptv -u "*"< notes.txt | "*)
      in_build=$(printf '%s\n' "$command" | sed "s#\./build/#$build/#g")
      run "$in_build" "$command" && check_outputs "$command" && check_collage "$in_build" "$command"
      ;;
    "sudo apt-get update")
      # On a fresh machine the install finds nothing before it.
      grep -q 'apt-get update' "$source/.ci/run" || fail "[$command] CI does not run it"
      updated=yes
      ;;
    "sudo apt-get install "*)
      [ "$updated" = yes ] || fail "[$command] comes before sudo apt-get update"
      for package in ${command#sudo apt-get install }; do
        printf '%s\n' "$ci_packages" | grep -qx -- "$package" ||
          fail "[$command] CI does not install $package"
      done
      ;;
    "cmake --workflow --preset default" | "cmake --workflow --preset web")
      grep -qx -- "$command" "$source/.ci/run" || fail "[$command] CI does not run it"
      ;;
    "python3 -m http.server --bind 127.0.0.1 --directory "*)
      # A server that runs until stopped: the folder it serves is the one
      # the web preset makes, with the page in it.
      folder=${command#python3 -m http.server --bind 127.0.0.1 --directory }
      folder=${folder%% *}
      grep -q "\"binaryDir\": \"\${sourceDir}/${folder%%/*}\"" "$source/CMakePresets.json" ||
        fail "[$command] no preset builds into ${folder%%/*}"
      [ -f "$source/web/site/index.html" ] && [ "${folder#*/}" = web/site ] ||
        fail "[$command] $folder is not where the site is built"
      ;;
    "cmake --preset default && cmake --build --preset default && "*)
      # CI configures and builds with these presets; the rest runs on its build.
      rest=${command#cmake --preset default && cmake --build --preset default && }
      run "$(printf '%s\n' "$rest" | sed "s#\./build/#$build/#g")" "$command" &&
        check_outputs "$rest"
      ;;
    "sudo cmake --install build")
      run "cmake --install '$build' --prefix '$tmp/usr-local'" "$command" &&
        { [ -x "$tmp/usr-local/bin/snipt-render" ] || fail "[$command] installed no snipt-render"; }
      ;;
    "(cd build && cpack -G DEB)")
      run "cpack -G DEB --config '$build/CPackConfig.cmake' -B '$tmp/package'" "$command"
      ;;
    "sudo apt install ./build/snipt_*.deb")
      # What apt would do, without doing it: install snipt, or nothing where
      # this very package is installed already.
      run "apt-get install --simulate $tmp/package/snipt_*.deb" "$command" &&
        { grep -q -e '^Inst snipt ' -e '^snipt is already the newest version' "$tmp/out" ||
            fail "[$command] apt would not install snipt"; }
      ;;
    "ctest --preset default "*)
      run "ctest --test-dir '$build' -N ${command#ctest --preset default }" "$command" &&
        { grep -q 'Total Tests: [1-9]' "$tmp/out" || fail "[$command] selects no test"; }
      ;;
    "cmake --build build --target docs_pictures")
      # The target's script, into a scratch copy of the docs.
      mkdir -p "$tmp/tree/docs"
      cp -R "$source/examples" "$tmp/tree/"
      run "sh '$source/docs/make-pictures.sh' '$build/snipt' '$build/sniptv' '$build/snipt-render' '$tmp/tree'" \
        "$command" &&
        for picture in kirinuki-horizontal.png kirinuki-vertical.png kirinuki-transparent.png; do
          [ -s "$tmp/tree/docs/$picture" ] || fail "[$command] made no $picture"
          grep -q "docs/$picture" "$source/README.md" || fail "README does not show $picture"
        done
      ;;
    sudo* | *"cmake "* | *ctest*) fail "[$command] has no rule in $0" ;;
    *)
      run "$(printf '%s\n' "$command" | sed "s#\./build/#$build/#g")" "$command" &&
        check_outputs "$command"
      ;;
  esac
done < "$tmp/commands"

[ -s "$tmp/print-jobs" ] || fail "nothing was printed"

# What the README says is drawn: ～ and — in both fonts, and ① and ㈱ as empty
# patches, as the fonts' JIS encoding has no glyph for them. One page a
# glyph, its ink from Ghostscript's inkcov device, through the installed map.
for character in ① ㈱; do
  grep -q "$character" "$source/README.md" || fail "README does not name $character"
done
printf '%s\n' '～—①㈱' | iconv -f UTF-8 -t CP932 | "$tmp/prefix/bin/snipt" > "$tmp/drawn.ps"
pages=
for font in Ryumin-Light-H GothicBBB-Medium-H; do
  for code in $(glyph_codes "$tmp/drawn.ps"); do
    pages="$pages /$font findfont 100 scalefont setfont 100 300 moveto <$code> show showpage"
  done
done
gs -q -dSAFER -dBATCH -dNOPAUSE -I"$tmp/prefix/share/snipt" -sDEVICE=inkcov -sOutputFile=- \
  -c "$pages" > "$tmp/ink" 2>&1
expect_equal "ink of ～ — ① ㈱ in both fonts" "ink ink none none ink ink none none" \
  "$(awk '/CMYK/ { printf "%s%s", sep, ($4 > 0 ? "ink" : "none"); sep = " " }' "$tmp/ink")"

# The pictures the README shows are in the tree.
for picture in $(grep -o 'docs/[a-z-]*\.png' "$source/README.md"); do
  [ -s "$source/$picture" ] || fail "README shows $picture, which is missing"
done

[ "$failures" -eq 0 ] || { echo "readme: $failures of the checks failed" >&2; exit 1; }
echo "readme: $count commands passed"
