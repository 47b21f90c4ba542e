#!/usr/bin/env bash
# Remakes the WebP, HEIF, AVIF and bitmap colour fixtures. The pictures are
# ImageMagick's 8 x 8 identity colour table (hald:2), converted from sRGB
# into Adobe RGB (1998) for the files that embed that profile, or stored as
# they are and labelled with nclx code points for the AVIF files.
#
# Expected pixels (raw RGB bytes, 8 x 8) come from the pixels each file
# decodes to (dwebp, heif-convert; bitmaps hold a98.png's pixels exactly):
#  - embedded profiles: LittleCMS's own tificc, perceptual with black-point
#    compensation, on a TIFF of those pixels with the profile;
#  - nclx: the primaries' RGB-to-XYZ matrix (D65 white, Bradford-adapted
#    to D50) and the transfer's formula, computed by nclx_reference.py, then
#    LittleCMS's calculator transicc from XYZ to sRGB;
#  - a PQ transfer, which is not converted, and damaged profiles: the
#    decoded pixels as they are.
# Files whose profile is damaged have the profile's "acsp" signature
# overwritten.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert hald:2 -depth 8 "$work/hald.png"
convert "$work/hald.png" -profile srgb.icc -profile a98.icc "$work/a98.png"

damage() { perl -0777 -pi -e 's/acsp/xxxx/' "$1"; }
raw() { convert "$1" +profile '*' -depth 8 "rgb:$2"; }
# Pixels decoded from $1 into $2 (PNG).
decode() {
    case "$1" in
    *.webp) dwebp -quiet "$1" -o "$2" ;;
    *.bmp) convert "$1" -depth 8 "$2" ;;
    *) heif-convert "$1" "$2" >/dev/null ;;
    esac
}
# tificc's conversion of the pixels of $1 (PNG) through profile $2 into $3.
# The profile is embedded (ImageMagick assigns it to untagged pixels):
# tificc would take an untagged TIFF's chromaticity tags before -i.
through_profile() {
    convert "$1" +profile '*' -profile "$2" -type truecolor -compress none "$work/in.tif"
    tificc -t0 -b "$work/in.tif" "$work/out.tif" 2>/dev/null
    raw "$work/out.tif" "$3"
}

# Embedded Adobe RGB profiles.
cwebp -quiet -lossless -metadata icc "$work/a98.png" -o webp-a98.webp
heif-enc -L -p chroma=444 --matrix_coefficients=0 "$work/a98.png" -o heif-a98.heic >/dev/null
heif-enc -A -L -p chroma=444 --matrix_coefficients=0 "$work/a98.png" -o avif-a98.avif >/dev/null
convert "$work/a98.png" -type truecolor bmp:bmp-a98.bmp      # V5, 24 bits, "MBED"
convert "$work/a98.png" -type palette bmp:bmp-a98-rle8.bmp   # V5, run-length 8 bits, "MBED"
for file in webp-a98.webp heif-a98.heic avif-a98.avif; do
    decode "$file" "$work/decoded.png"
    through_profile "$work/decoded.png" a98.icc "${file%.*}.rgb"
    raw "$work/decoded.png" "${file%.*}-stored.rgb"
done
# 10-bit samples, from 16-bit ones: the reference takes the decoded
# 16-bit PNG through tificc at 16 bits and rounds only its result.
convert hald:2 -profile srgb.icc -profile a98.icc -depth 16 "$work/a98-16.png"
heif-enc -L -p chroma=444 -b 10 "$work/a98-16.png" -o heif-a98-10bit.heic >/dev/null
decode heif-a98-10bit.heic "$work/decoded.png"
through_profile "$work/decoded.png" a98.icc heif-a98-10bit.rgb
through_profile "$work/a98.png" a98.icc bmp-a98.rgb
# 16 bits a pixel (red 5, green 6, blue 5): the reference starts from
# ImageMagick's 8-bit expansion of the stored samples.
convert "$work/a98.png" -type truecolor -define bmp:subtype=RGB565 bmp:bmp-a98-rgb565.bmp
decode bmp-a98-rgb565.bmp "$work/decoded.png"
through_profile "$work/decoded.png" a98.icc bmp-a98-rgb565.rgb
raw "$work/a98.png" bmp-a98-stored.rgb

# With transparency: the colours through the profile, then laid over white.
convert "$work/a98.png" -alpha set -channel A -fx '(i+j)%3==0 ? 1 : ((i+j)%3==1 ? 0.5 : 0)' +channel \
    "PNG32:$work/alpha.png"
cwebp -quiet -lossless -exact -metadata icc "$work/alpha.png" -o webp-a98-alpha.webp
heif-enc -L -p chroma=444 --matrix_coefficients=0 "$work/alpha.png" -o heif-a98-alpha.heic >/dev/null
convert "$work/alpha.png" -type truecolormatte bmp:bmp-a98-alpha.bmp   # V5, 32 bits with alpha masks
for file in webp-a98-alpha.webp heif-a98-alpha.heic bmp-a98-alpha.bmp; do
    decode "$file" "$work/decoded.png"
    convert "$work/decoded.png" -alpha extract +profile "*" "$work/alpha-channel.png"
    convert "$work/decoded.png" -alpha off "$work/opaque.png"
    through_profile "$work/opaque.png" a98.icc "$work/converted.rgb"
    convert -size 8x8 -depth 8 "rgb:$work/converted.rgb" "$work/alpha-channel.png" -alpha off -compose CopyOpacity -composite \
        -compose Over -background white -flatten -depth 8 "rgb:${file%.*}.rgb"
done

# Damaged copies: the pixels stay as stored.
for file in webp-a98.webp heif-a98.heic bmp-a98.bmp; do
    cp "$file" "${file%%-*}-damaged-profile.${file##*.}"
    damage "${file%%-*}-damaged-profile.${file##*.}"
done

# nclx: Display P3 (primaries 12, sRGB transfer 13), BT.2020 with BT.709's
# transfer (9, 1), and BT.2020 with PQ (9, 16), which stays as decoded.
# heif-enc 1.15 writes its nclx box as unspecified (2, 2) whatever it is
# told, so the box's two code points are set afterwards; the coded samples
# and their matrix (6) stay as they are.
nclx() {
    heif-enc -A -L -p chroma=444 "$work/hald.png" -o "$1" >/dev/null
    perl -0777 -pi -e "s/colrnclx\\x00\\x02\\x00\\x02/colrnclx\\x00\\x$(printf %02x "$2")\\x00\\x$(printf %02x "$3")/" "$1"
}
nclx avif-p3.avif 12 13
nclx avif-bt2020.avif 9 1
nclx avif-pq.avif 9 16
decode avif-pq.avif "$work/decoded.png"
raw "$work/decoded.png" avif-pq.rgb

# sRGB bytes of the XYZ lines nclx_reference.py writes, by transicc.
from_xyz() {
    transicc -n -t0 -i'*XYZ' -o'*sRGB' 2>/dev/null | python3 -c '
import sys
sys.stdout.buffer.write(bytes(min(255, max(0, int(float(v) + 0.5))) for line in sys.stdin for v in line.split()))'
}
for fixture in "avif-p3.avif 12 13" "avif-bt2020.avif 9 1"; do
    set -- $fixture
    decode "$1" "$work/decoded.png"
    raw "$work/decoded.png" "$work/decoded.rgb"
    ./nclx_reference.py "$2" "$3" <"$work/decoded.rgb" | from_xyz >"${1%.*}.rgb"
done
