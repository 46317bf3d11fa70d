#!/usr/bin/env bash
# Draws the program's two icons with ImageMagick, each at 32 and 16 pixels
# with 16 colours: icon 1 a floppy disk, icon 2 (the program's) a package.
# The .ico files are kept in the tree; run this only to change them.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A floppy disk: blue body, grey shutter at the top, white label below.
convert -size 32x32 xc:none \
  -fill '#000080' -stroke black -draw 'polygon 2,2 27,2 29,4 29,29 2,29' \
  -fill '#c0c0c0' -stroke black -draw 'rectangle 8,2 23,11' \
  -fill '#000080' -stroke none -draw 'rectangle 18,4 20,9' \
  -fill white -stroke black -draw 'rectangle 6,16 25,29' \
  -stroke '#808080' -draw 'line 9,20 22,20' -draw 'line 9,24 22,24' \
  "$tmp/disk.png"

# A package: a brown box seen from the front, a band of tape, and an arrow
# coming out of it.
convert -size 32x32 xc:none \
  -fill '#c08040' -stroke black -draw 'polygon 3,12 21,12 21,29 3,29' \
  -fill '#e0a060' -stroke black -draw 'polygon 3,12 9,6 27,6 21,12' \
  -fill '#804000' -stroke black -draw 'polygon 21,12 27,6 27,23 21,29' \
  -fill '#ffff00' -stroke none -draw 'rectangle 10,12 14,29' \
  -fill '#008000' -stroke black -draw 'polygon 14,1 22,1 22,-1 30,5 22,11 22,9 14,9' \
  "$tmp/package.png"

for name in disk package; do
  convert "$tmp/$name.png" -background none \
    \( -clone 0 -resize 32x32 +dither -colors 16 \) \( -clone 0 -resize 16x16 +dither -colors 16 \) \
    -delete 0 "$name.ico"
done
