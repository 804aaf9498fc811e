#!/bin/sh
# patch_boxes.sh WIDTH HEIGHT < document: counts the document's patches
# against upright paper of WIDTH by HEIGHT points, from the boxes of their
# clipping paths as Ghostscript sets them (test/oracles/patch_boxes.ps), and prints
#   patches N wholly_off N partly_off N near_edge N
# near_edge counting the patches on the paper that come within 12 points of
# one of its edges.
set -e
here=$(dirname "$0")
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage -r720 \
  -dDEVICEWIDTHPOINTS="$1" -dDEVICEHEIGHTPOINTS="$2" -dFIXEDMEDIA \
  "$here/patch_boxes.ps" - |
  awk -v w="$1" -v h="$2" -v m=12 '
    NF == 4 {
      n++
      if ($3 <= 0 || $1 >= w || $4 <= 0 || $2 >= h) off++
      else if ($1 < 0 || $2 < 0 || $3 > w || $4 > h) partly++
      else if ($1 < m || $2 < m || $3 > w - m || $4 > h - m) near++
    }
    END { printf "patches %d wholly_off %d partly_off %d near_edge %d\n", n, off, partly, near }'
