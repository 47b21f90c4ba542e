#!/usr/bin/env bash
# Makes the TIFF fixtures and their expected pixels with ImageMagick and
# libtiff's tools (not needed at test time): <name>.tif and <name>.rgb, the
# picture laid over white as 8-bit red, green, blue, by ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
im=/usr/bin/convert
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
$im -size 37x23 gradient:red-blue -depth 8 "$tmp/rgb.tif"
$im -size 37x23 gradient:black-white -depth 8 "$tmp/gray.tif"
tiffcp -c none -r 5 "$tmp/rgb.tif" rgb_strips.tif
tiffcp -B -c lzw:2 -r 7 "$tmp/rgb.tif" rgb_lzw_predictor_be.tif
tiffcp -c zip:2 -r 9 "$tmp/rgb.tif" rgb_deflate_predictor.tif
tiffcp -c zip -r 2 "$tmp/rgb.tif" rgb_deflate_many_strips.tif
# The same with the sixth of its twelve strips (at bytes 103 to 121) damaged.
cp rgb_deflate_many_strips.tif damaged_deflate_strip.tif
printf '\xff\xff\xff\xff' | dd of=damaged_deflate_strip.tif bs=1 seek=105 conv=notrunc status=none
tiffcp -c packbits -r 4 "$tmp/rgb.tif" rgb_packbits.tif
tiffcp -c jpeg -r 16 "$tmp/rgb.tif" rgb_jpeg_ycbcr.tif
tiffcp -c jpeg -t -w 16 -l 16 "$tmp/rgb.tif" rgb_jpeg_tiles.tif
tiffcp -c lzw -t -w 16 -l 16 "$tmp/rgb.tif" rgb_tiles_lzw.tif
tiffcp -c lzw -p separate -r 6 "$tmp/rgb.tif" rgb_separate_lzw.tif
tiffcp -c lzw -t -w 16 -l 16 -p separate "$tmp/rgb.tif" rgb_separate_tiles.tif
$im -size 37x23 gradient:red-blue -depth 16 -endian MSB rgb16_be.tif
$im -size 37x23 gradient:red-blue -depth 16 -endian LSB -compress zip rgb16_le_deflate.tif
tiffcp -c lzw -r 8 "$tmp/gray.tif" gray8_lzw.tif
$im "$tmp/gray.tif" -define quantum:polarity=min-is-white gray8_min_is_white.tif
$im "$tmp/gray.tif" -depth 4 gray4.tif
$im "$tmp/gray.tif" -depth 2 gray2.tif
$im "$tmp/gray.tif" -depth 16 -endian MSB gray16_be.tif
$im "$tmp/gray.tif" -threshold 50% -depth 1 -type bilevel "$tmp/bw.tif"
tiffcp -c g3:1d "$tmp/bw.tif" bw_fax3.tif
tiffcp -c none "$tmp/bw.tif" bw_none.tif
$im "$tmp/bw.tif" -define quantum:polarity=min-is-white -compress Fax bw_fax_min_is_white.tif
$im "$tmp/rgb.tif" -colors 40 -type palette palette8.tif
$im "$tmp/rgb.tif" -colors 12 -type palette -depth 4 palette4.tif
$im -size 37x23 gradient:red-blue \( -size 37x23 gradient:white-black \) -alpha off -compose CopyOpacity -composite \
    -depth 8 rgba_unassociated.tif
$im rgba_unassociated.tif -define tiff:alpha=associated rgba_associated.tif
$im "$tmp/gray.tif" \( -size 37x23 gradient:white-black -rotate 90 -resize 37x23! \) -alpha off -compose CopyOpacity \
    -composite -depth 8 gray_alpha.tif
$im "$tmp/rgb.tif" -colorspace CMYK cmyk.tif
$im "$tmp/rgb.tif" -colorspace Lab -depth 8 lab.tif
# A damaged file has no expected pixels: the tests compare its ways of loading.
for f in *.tif; do
    [[ $f == damaged_* ]] && continue
    $im "$f" -background white -flatten -depth 8 "rgb:${f%.tif}.rgb"
done
