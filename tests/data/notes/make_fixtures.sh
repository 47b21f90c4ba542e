#!/usr/bin/env bash
# Remakes the fixtures of what a conversion cannot keep: a TIFF file of
# three pages (libtiff's tiffcp), a Photoshop file of two layers and a
# 16-bit PNG (ImageMagick).
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for colour in red green blue; do convert -size 4x3 xc:$colour -depth 8 -compress none "$tmp/$colour.tif"; done
tiffcp "$tmp/red.tif" "$tmp/green.tif" "$tmp/blue.tif" three-pages.tif
convert -size 4x3 xc:red \( -size 4x3 xc:red \) \( -size 2x2 xc:blue \) -depth 8 two-layers.psd
convert -size 4x3 gradient:red-blue -depth 16 sixteen-bits.png
