#!/usr/bin/env bash
# Remakes the colour fixtures. The profiles are Ghostscript's (Debian
# libgs-common): Adobe RGB (1998), ROMM (ProPhoto) RGB, a small CMYK printer
# profile and a gray one. The pictures are ImageMagick's 8 x 8 identity
# colour table (hald:2) converted from sRGB into each profile; the expected
# pixels are LittleCMS's own conversion back to sRGB (tificc,
# perceptual with black-point compensation).
set -euo pipefail
cd "$(dirname "$0")"
profiles=/usr/share/color/icc/ghostscript
for name in a98 rommrgb ps_cmyk ps_gray sgray srgb; do cp "$profiles/$name.icc" .; done

convert hald:2 -depth 8 hald.png
convert hald.png -profile srgb.icc -profile a98.icc a98.png
convert hald.png -profile srgb.icc -profile a98.icc -quality 95 a98.jpg
convert hald.png -profile srgb.icc -profile a98.icc -compress lzw a98.tif
convert hald.png -profile srgb.icc -profile a98.icc a98.psd
convert hald.png -profile srgb.icc -profile rommrgb.icc -depth 16 prophoto16.png
convert hald.png -profile srgb.icc -profile ps_cmyk.icc -quality 95 cmyk.jpg
convert hald.png -profile srgb.icc -profile ps_cmyk.icc -compress none cmyk.tif
# Gray levels tagged with a linear gray profile (assigned, not converted).
convert hald.png -colorspace Gray -depth 8 -profile ps_gray.icc -compress none gray.tif
convert hald.png -colorspace Gray -depth 8 -profile ps_gray.icc gray.png
rm hald.png

# Expected pixels, raw RGB bytes, 8 x 8.
tificc -t0 -b a98.tif a98.expected.tif
convert a98.expected.tif -depth 8 rgb:a98.rgb
tificc -t0 -b cmyk.tif cmyk.expected.tif
convert cmyk.expected.tif -depth 8 rgb:cmyk.rgb
tificc -t0 -b gray.tif gray.expected.tif
convert gray.expected.tif -depth 8 rgb:gray.rgb
# Other files: ImageMagick's decoded samples, profile kept, through tificc
# (jpgicc would compress its result again; ImageMagick's own -profile
# differs from LittleCMS's black-point compensation by several levels).
for file in a98.jpg cmyk.jpg a98.png prophoto16.png gray.png; do
    name=${file%.*}-${file##*.}
    layout=()
    [[ $file == a98.png ]] && layout=(-type TrueColor)  # not a palette TIFF, which tificc refuses
    convert $file "${layout[@]}" -compress none $name.decoded.tif
    tificc -t0 -b $name.decoded.tif $name.expected.tif
    convert $name.expected.tif -depth 8 rgb:$name.rgb
done
rm ./*.expected.* ./*.decoded.*
