#!/usr/bin/env bash
# Makes the two-dimensional fax fixtures (README.md says what each holds)
# with libtiff's tools and ImageMagick, and beside each its expected pixels
# as ImageMagick decodes the file, written as a binary PBM (1 = black). The
# script checks that libtiff's own decoding (tiffcp -c none) and the source
# picture agree with those pixels. Also writes the fuzzer's seeds of the
# fax decoders. Not needed at test time.
set -euo pipefail
cd "$(dirname "$0")"
im=/usr/bin/convert
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# 203 x 97: a width that is no multiple of 8; a ring, a bar, a slanted line
# and text give rows that two-dimensional coding codes in every mode.
$im -size 203x97 xc:white -fill black -draw "circle 40,48 40,12" -draw "rectangle 90,8 196,20" \
    -draw "line 0,96 202,60" -font "$font" -pointsize 26 -draw "text 84,58 'Fax 2D'" -fill white \
    -draw "circle 40,48 40,30" -type bilevel -depth 1 -compress none "$tmp/page1_min_is_black.tif"
$im -size 203x97 xc:white -fill black -draw "rectangle 10,10 60,86" -font "$font" -pointsize 22 \
    -draw "text 80,58 'Page 2'" -type bilevel -depth 1 -compress none "$tmp/page2_min_is_black.tif"
for page in page1 page2; do
    $im "$tmp/${page}_min_is_black.tif" -define quantum:polarity=min-is-white -compress none "$tmp/${page}.tif"
done
page=$tmp/page1.tif
black=$tmp/page1_min_is_black.tif

tiffcp -c g3:2d "$page" g3_2d.tif
tiffcp -c g3:2d:fill "$page" g3_2d_fill.tif
tiffcp -f lsb2msb -c g3:2d -r 10 "$black" g3_2d_lsb2msb_strips_min_is_black.tif
tiffcp -c g4 "$page" g4.tif
tiffcp -f lsb2msb -c g4 "$page" g4_lsb2msb.tif
tiffcp -c g4 -r 16 "$black" g4_strips_min_is_black.tif
tiffcp -c g4 "$page" "$tmp/page2.tif" g4_two_pages.tif
# fax2tiff reads raw fax rows: the strip of a one-dimensional file.
tiffcp -c g3:1d "$page" "$tmp/g3_1d.tif"
python3 tiff_strip.py "$tmp/g3_1d.tif" >"$tmp/page1.g3"
fax2tiff -M -X 203 -6 -a -o fax2tiff_g3_2d.tif "$tmp/page1.g3"
fax2tiff -M -X 203 -8 -m -r 20 -o fax2tiff_g4_strips.tif "$tmp/page1.g3"
$im "$black" -define quantum:polarity=min-is-white -compress Group4 im_g4.tif
$im "$black" -define quantum:polarity=min-is-black -compress Group4 im_g4_min_is_black.tif
$im "$black" -define quantum:polarity=min-is-black -compress Fax im_fax_min_is_black.tif

# Every code of every colour in horizontal mode, for the decoders alone.
$im every_code.pbm -define quantum:polarity=min-is-white -compress none "$tmp/every_code.tif"
tiffcp -r 100 -c g4 "$tmp/every_code.tif" every_code_g4.tif
tiffcp -r 100 -c g3:2d "$tmp/every_code.tif" every_code_g3_2d.tif

same_pixels() {
    cmp -s <($im "$1" -depth 8 gray:-) <($im "$2" -depth 8 gray:-) || { echo "$1 and $2 differ" >&2; exit 1; }
}
for f in g3_2d g3_2d_fill g3_2d_lsb2msb_strips_min_is_black g4 g4_lsb2msb g4_strips_min_is_black g4_two_pages \
    fax2tiff_g3_2d fax2tiff_g4_strips im_g4 im_g4_min_is_black im_fax_min_is_black; do
    $im "$f.tif[0]" "pbm:$f.pbm"
    tiffcp -c none "$f.tif,0" "$tmp/$f.none.tif"
    same_pixels "$tmp/$f.none.tif" "$f.pbm"
    same_pixels "$page" "$f.pbm"
done
for f in every_code_g4 every_code_g3_2d; do
    same_pixels "$f.tif" every_code.pbm
done

# Fuzzer seeds: the decoder byte (1 group 3, 2 reversed bit order, 8
# two-dimensional; 8 alone is group 4), the row width, the output size,
# then the first strip.
seed() {
    python3 - "$@" <<'PYTHON'
import struct, subprocess, sys
name, choice, width, rows, target = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
strip = subprocess.run(["python3", "tiff_strip.py", name], capture_output=True, check=True).stdout
size = min((width + 7) // 8 * rows, 65535)
open(target, "wb").write(struct.pack("<BHH", choice, width, size) + strip)
PYTHON
}
seeds=../../fuzz/corpus/ccitt_decoders
seed g3_2d.tif 9 203 97 $seeds/g3_2d
seed g3_2d_fill.tif 9 203 97 $seeds/g3_2d_fill
seed g3_2d_lsb2msb_strips_min_is_black.tif 11 203 10 $seeds/g3_2d_lsb2msb
seed fax2tiff_g3_2d.tif 11 203 97 $seeds/fax2tiff_g3_2d
seed g4.tif 8 203 97 $seeds/g4
seed g4_lsb2msb.tif 10 203 97 $seeds/g4_lsb2msb
seed im_g4_min_is_black.tif 8 203 97 $seeds/im_g4_min_is_black
seed every_code_g4.tif 8 5200 27 $seeds/every_code_g4
seed every_code_g3_2d.tif 9 5200 27 $seeds/every_code_g3_2d
