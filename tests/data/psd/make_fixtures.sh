#!/usr/bin/env bash
# Writes the Photoshop fixtures with ImageMagick 6.9.11 from base.ppm (7 x 5
# colours) and basea.png (the same with an alpha ramp), and beside each
# FILE.psd the merged image laid over white as FILE.rgb: as ImageMagick reads
# it back, except for the RGB and CMYK files with alpha, whose merged image
# ImageMagick reads back in other colours than it wrote; theirs is the source
# laid over white. Also writes fuzzer seeds built from the published layout
# for the channels after the colour ones: an RGB file with a spot channel
# and one layer, a transparent CMYK file with a spot channel after its
# alpha, and a 16-bit RGB file whose layers (a negative count) lie in an
# "Lr16" block. Needs ImageMagick and Python 3. Not needed at test time.
set -euo pipefail
cd "$(dirname "$0")"
im=/usr/bin/convert

for depth in 8 16; do
    for compression in None:raw RLE:rle; do
        suffix=$depth-${compression##*:}
        $im base.ppm -depth "$depth" -compress "${compression%%:*}" "rgb$suffix.psd"
        $im base.ppm -colorspace Gray -depth "$depth" -compress "${compression%%:*}" "gray$suffix.psd"
    done
done
$im base.ppm -colorspace CMYK -depth 16 -compress None cmyk16-raw.psd
$im base.ppm -colorspace CMYK -depth 8 -compress RLE cmyk8-rle.psd
$im basea.png -colorspace CMYK -depth 8 -compress RLE cmyka8-rle.psd
$im basea.png -colorspace Gray -depth 8 -compress RLE graya8-rle.psd
$im basea.png -depth 8 -compress RLE rgba8-rle.psd
$im basea.png -depth 16 -compress None rgba16-raw.psd
$im base.ppm -monochrome -depth 1 -compress None bitmap-raw.psd
$im base.ppm -monochrome -depth 1 -compress RLE bitmap-rle.psd
$im base.ppm \( base.ppm -negate \) -depth 8 -compress RLE layers.psd

for file in *.psd; do
    name=${file%.psd}
    case $name in
    rgba* | cmyka*) $im basea.png -background white -flatten -depth 8 "rgb:$name.rgb" ;;
    *) $im "$file[0]" -background white -flatten -depth 8 "rgb:$name.rgb" ;;
    esac
done

/usr/bin/python3 - ../../fuzz/corpus/psd <<'PY'
import struct, sys
seeds = sys.argv[1] + '/'

def layer_info(count):
    """The layer count, then one empty layer with one channel of no rows."""
    record = bytes(16) + struct.pack('>HhI', 1, 0, 2) + b'8BIMnorm' + bytes([255, 0, 0, 0])
    record += struct.pack('>III', 12, 0, 0) + bytes(4)
    return struct.pack('>h', count) + record + struct.pack('>H', 0)

def layer_section(count):
    info = layer_info(count)
    return struct.pack('>I', len(info)) + info + struct.pack('>I', 0)

def block_section(key, count):
    info = layer_info(count)
    return bytes(8) + b'8BIMlnsr' + struct.pack('>I', 4) + b'layr' + b'8BIM' + key + struct.pack('>I', len(info)) + info

def psd(channels, width, height, bits, mode, section, data):
    header = b'8BPS' + struct.pack('>H', 1) + bytes(6) + struct.pack('>HIIHH', channels, height, width, bits, mode)
    return header + struct.pack('>II', 0, 0) + struct.pack('>I', len(section)) + section + struct.pack('>H', 0) + data

def plane(width, height, seed, size=1):
    return bytes((seed + 37 * i) % 256 for i in range(width * height * size))

open(seeds + 'rgb8-spot-one-layer.psd', 'wb').write(
    psd(4, 3, 2, 8, 3, layer_section(1), b''.join(plane(3, 2, s) for s in (10, 90, 170, 250))))
open(seeds + 'cmyka8-spot-transparent.psd', 'wb').write(
    psd(6, 3, 2, 8, 4, layer_section(-1), b''.join(plane(3, 2, s) for s in (0, 40, 80, 120, 160, 200))))
open(seeds + 'rgba16-lr16-transparent.psd', 'wb').write(
    psd(4, 3, 2, 16, 3, block_section(b'Lr16', -1), b''.join(plane(3, 2, s, 2) for s in (5, 50, 150, 250))))
PY
