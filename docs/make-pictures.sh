#!/bin/sh
# Renders page 1 of the sample text from both programs into the pictures the
# README shows, and the horizontal page 1 on transparent paper laid over a
# coloured gradient.  SOURCE_DATE_EPOCH pins the seed, whatever the caller's
# environment holds, so that the pictures can be made again byte for byte;
# a new value here makes new collages.
# Usage: make-pictures.sh SNIPT SNIPTV SNIPT_RENDER SOURCE_DIR
set -eu
[ $# -eq 4 ] || { echo "usage: $0 SNIPT SNIPTV SNIPT_RENDER SOURCE_DIR" >&2; exit 2; }
snipt=$1 sniptv=$2 render=$3 source=$4

export SOURCE_DATE_EPOCH=1735689600

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for direction in horizontal vertical; do
  if [ "$direction" = horizontal ]; then program=$snipt; else program=$sniptv; fi
  "$program" < "$source/examples/kirinuki.sjis" > "$work/$direction.ps"
  "$render" -r 120 -o "$work/$direction.png" "$work/$direction.ps"
  cp "$work/$direction-1.png" "$source/docs/kirinuki-$direction.png"
done

"$render" --transparent -r 60 -o "$work/transparent.png" "$work/horizontal.ps"
python3 "${0%/*}/over_colour.py" "$work/transparent-1.png" \
  "$source/docs/kirinuki-transparent.png" f2a65a 3a7ca5
