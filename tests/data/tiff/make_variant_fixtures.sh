#!/usr/bin/env bash
# Makes the TIFF fixtures of the less common layouts: JPEG compression in
# each colour layout, BigTIFF, fill order 2, gray with alpha of 2, 4 and 16
# bits, signed and floating-point samples. Writers are libtiff's tiffcp,
# ImageMagick and Pillow; where no tool writes a layout (JPEG strips that
# carry their own tables) Pillow writes the JPEG data and this script the
# TIFF around it. Beside each <name>.tif goes <name>.rgb, the picture laid
# over white as 8-bit red, green, blue, decoded by libtiff (tiff2rgba) or,
# for samples tiff2rgba does not take (gray with alpha of other than 8 bits,
# signed and floating-point samples), by ImageMagick or Pillow. Also copies
# a few small ones into the TIFF fuzzer seeds. Not needed at test time.
set -euo pipefail
cd "$(dirname "$0")"
im=/usr/bin/convert
py=/usr/bin/python3  # Debian's, with python3-pil
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# 40 x 24: a colour gradient with a disc, so that rows or columns out of
# place show; gray and CMYK versions of it.
$im -size 40x24 gradient:red-blue -fill yellow -draw "circle 14,12 14,4" -alpha off -depth 8 "$tmp/rgb.tif"
$im "$tmp/rgb.tif" -colorspace gray -depth 8 "$tmp/gray.tif"
$im "$tmp/rgb.tif" -colorspace CMYK -alpha off -depth 8 "$tmp/cmyk.tif"
$im -size 40x24 gradient:white-black -rotate 90 -resize 40x24! "$tmp/alpha.png"

# JPEG (compression 7). tiffcp writes shared tables (tag 347) and, for RGB
# input, YCbCr subsampled 2 x 2 unless told ":r" (RGB photometric).
tiffcp -c jpeg:r -r 16 "$tmp/rgb.tif" jpeg_rgb.tif
tiffcp -c jpeg:r -p separate -r 8 "$tmp/rgb.tif" jpeg_rgb_separate.tif
tiffcp -c jpeg -r 8 "$tmp/gray.tif" jpeg_gray.tif
tiffcp -c jpeg -t -w 16 -l 16 "$tmp/gray.tif" jpeg_gray_tiles.tif
tiffcp -c jpeg -r 16 "$tmp/cmyk.tif" jpeg_cmyk.tif
$im "$tmp/rgb.tif" -colorspace YCbCr -compress JPEG jpeg_ycbcr_1x1_im.tif
$py -c "from PIL import Image; Image.open('$tmp/rgb.tif').save('jpeg_rgb_pillow.tif', compression='jpeg')"
# Two strips of 16 and 8 rows, each a complete JFIF stream from Pillow
# (4:2:2, so luminance sampled 2 x 1), without tag 347.
$py - "$tmp/rgb.tif" <<'PYTHON'
import io, sys
from PIL import Image
from write_tiff import write_tiff, SHORT
picture = Image.open(sys.argv[1]).convert("RGB")
strips = []
for top in (0, 16):
    out = io.BytesIO()
    picture.crop((0, top, 40, min(top + 16, 24))).save(out, "JPEG", quality=95, subsampling=1)
    strips.append(out.getvalue())
write_tiff("jpeg_ycbcr_2x1_no_tables.tif", [(256, SHORT, [40]), (257, SHORT, [24]), (258, SHORT, [8, 8, 8]),
           (259, SHORT, [7]), (262, SHORT, [6]), (277, SHORT, [3]), (278, SHORT, [16]), (284, SHORT, [1]),
           (530, SHORT, [2, 1])], strips)
PYTHON

# BigTIFF (version 43): tiffcp -8, both byte orders, strips and tiles.
tiffcp -8 -c none -r 5 "$tmp/rgb.tif" bigtiff_rgb_strips.tif
tiffcp -8 -B -c lzw -t -w 16 -l 16 "$tmp/rgb.tif" bigtiff_be_rgb_tiles_lzw.tif
tiffcp -8 -c jpeg -r 16 "$tmp/rgb.tif" bigtiff_jpeg_ycbcr.tif

# Fill order 2: libtiff reverses the bits of every byte it writes, also
# before compressing.
for bits in 1 2 4 8 16; do
    $im "$tmp/gray.tif" -depth $bits "$tmp/gray$bits.tif"
    tiffcp -f lsb2msb -c none "$tmp/gray$bits.tif" fill2_gray$bits.tif
done
tiffcp -f lsb2msb -c lzw "$tmp/gray4.tif" fill2_gray4_lzw.tif

# Gray with unassociated alpha, 2, 4 and 16 bits a sample.
for bits in 2 4 16; do
    $im "$tmp/gray.tif" "$tmp/alpha.png" -alpha off -compose CopyOpacity -composite -depth $bits gray_alpha$bits.tif
done

# Signed 16-bit samples (SampleFormat 2), from -32768 (black) to 32767
# (white), written here; floating-point samples (SampleFormat 3), 0 to
# 1, by ImageMagick.
$py - <<'PYTHON'
import struct
from write_tiff import write_tiff, SHORT
values = [round(-32768 + 65535 * (x + 40 * y) / (40 * 24 - 1)) for y in range(24) for x in range(40)]
write_tiff("gray16_signed.tif", [(256, SHORT, [40]), (257, SHORT, [24]), (258, SHORT, [16]), (259, SHORT, [1]),
           (262, SHORT, [1]), (277, SHORT, [1]), (278, SHORT, [24]), (339, SHORT, [2])],
           [struct.pack("<960h", *values)])
PYTHON
# ImageMagick fails on setting a predictor tag it does not write, after writing the file.
floating() { $im "$1" -define quantum:format=floating-point -depth "$2" "$3" 2>/dev/null || test -s "$3"; }
floating "$tmp/rgb.tif" 32 rgb_float32.tif
floating "$tmp/gray.tif" 16 gray_float16.tif
floating "$tmp/gray.tif" 64 gray_float64.tif

for f in jpeg_*.tif bigtiff_*.tif fill2_*.tif; do
    tiff2rgba "$f" "$tmp/rgba.tif"
    $im "$tmp/rgba.tif" -background white -flatten -depth 8 "rgb:${f%.tif}.rgb"
done
for f in gray_alpha2 gray_alpha4 gray_alpha16 rgb_float32 gray_float16 gray_float64; do
    $im "$f.tif" -background white -flatten -depth 8 "rgb:$f.rgb"
done
# Pillow reads the signed numbers; shown from black at -32768 to white at 32767.
$py - <<'PYTHON'
from PIL import Image
picture = Image.open("gray16_signed.tif")
assert picture.mode == "I;16S" or picture.mode == "I", picture.mode
levels = bytes((picture.getpixel((x, y)) + 32768) >> 8 for y in range(24) for x in range(40))
open("gray16_signed.rgb", "wb").write(bytes(level for level in levels for _ in range(3)))
PYTHON

seeds=../../fuzz/corpus/tiff
cp jpeg_gray.tif jpeg_cmyk.tif jpeg_ycbcr_2x1_no_tables.tif bigtiff_be_rgb_tiles_lzw.tif fill2_gray4_lzw.tif gray_float16.tif \
    gray16_signed.tif "$seeds/"
# A seed only, without expected pixels: ImageMagick's JPEG of the CMYK
# picture (Adobe YCCK) as the one strip of a CMYK file, for the YCCK path.
$im "$tmp/cmyk.tif" -quality 90 "$tmp/ycck.jpg"
$py - "$tmp/ycck.jpg" "$seeds/jpeg_ycck.tif" <<'PYTHON'
import sys
from write_tiff import write_tiff, SHORT
strip = open(sys.argv[1], "rb").read()
assert b"Adobe" in strip[:64]
write_tiff(sys.argv[2], [(256, SHORT, [40]), (257, SHORT, [24]), (258, SHORT, [8, 8, 8, 8]), (259, SHORT, [7]),
           (262, SHORT, [5]), (277, SHORT, [4]), (278, SHORT, [24]), (284, SHORT, [1])], [strip])
PYTHON
