#!/usr/bin/env bash
# Makes the Photo-CD fixtures, zlib-compressed (Base images are mostly
# padding and flat colour), and beside each FILE.pcd.z the pixels ImageMagick
# 6.9.11 decodes from it as FILE.rgb.z (8-bit red, green, blue, row by row):
# - quadrants: four flat colours, written by ImageMagick itself;
# - ycc_grid: Base image bytes built here from the published layout (the
#   "PCD_IPI" mark in the second sector, row pairs of two luma rows and one
#   row of each half-width chroma plane from sector 96 on), 16 x 16 blocks
#   of luma and chroma codes spread over the whole 8-bit range, so that every
#   term of the Photo YCC to RGB relations shows in the colours.
# Also writes the fuzzer's seed of the first eight row pairs of ycc_grid.
# Needs ImageMagick and Python 3. Not needed at test time.
set -euo pipefail
cd "$(dirname "$0")"
im=/usr/bin/convert
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

$im \( -size 384x256 xc:'rgb(170,90,90)' xc:'rgb(90,170,90)' +append \) \
    \( -size 384x256 xc:'rgb(90,90,170)' xc:'rgb(200,200,140)' +append \) -append "$tmp/quadrants.pcd"

/usr/bin/python3 - "$tmp/ycc_grid.pcd" <<'PY'
import sys
width, height, block = 768, 512, 16
def codes(bx, by):  # luma, chroma 1, chroma 2 of block (bx, by)
    return (bx * 16 + by * 5) % 256, (by * 8 + bx * 3) % 256, (bx * 11 + by * 7) % 256
data = bytearray(b'\xff' * (96 * 2048))
data[2048:3 * 2048] = bytes(2 * 2048)
data[2048:2055] = b'PCD_IPI'
for n in range(0, height, 2):
    for row in (n, n + 1):
        data += bytes(codes(x // block, row // block)[0] for x in range(width))
    for plane in (1, 2):
        data += bytes(codes(2 * x // block, n // block)[plane] for x in range(width // 2))
open(sys.argv[1], 'wb').write(data)
PY

for name in quadrants ycc_grid; do
    $im "$tmp/$name.pcd" -depth 8 "rgb:$tmp/$name.rgb"
    for file in "$name.pcd" "$name.rgb"; do
        /usr/bin/python3 -c 'import sys, zlib; open(sys.argv[2], "wb").write(zlib.compress(open(sys.argv[1], "rb").read(), 9))' \
            "$tmp/$file" "$file.z"
    done
done
head -c $((96 * 2048 + 8 * 2304)) "$tmp/ycc_grid.pcd" > ../../fuzz/corpus/pcd/ycc-grid-eight-pairs.pcd
