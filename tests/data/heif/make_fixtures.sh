#!/usr/bin/env bash
# Remakes the HEIF and AVIF fixtures from pictures ImageMagick draws. Expected
# pixels are heif-convert's decoding (the library's reference tool), as raw
# RGB written by ImageMagick: 8-bit NAME-EXT.rgb laid over white, or 16-bit
# big-endian NAME-EXT.rgb16 for the deep pictures (heif-convert writes their
# samples shifted to the top of 16 bits).
#   photo.heic, photo.avif   heif-enc -q 90 of a 24 x 16 gradient
#   alpha.heic               the same with a fading alpha
#   deep.heic                heif-enc lossless, 10 bits, of a 16-bit gradient
#   deep.avif                heif-enc, 12 bits, of the same
#   wide.heic                heif-enc of a 200 x 150 gradient (the tests shrink its declared size)
#   collection.heic          heif-enc of two pictures (12 x 8, red then blue); the first is primary
#   mirrored.heic            imir (EXIF orientation 2), by write_oriented.c through libheif's encoder
#   transposed.heic          irot and imir (orientation 5), likewise
#   phone.heic               irot (orientation 6) and an EXIF orientation 6 as well, as phones write
#   exif-only.heic           heif-enc of a JPEG (Pillow) with EXIF orientation 6: no irot; heif-convert
#                            ignores the EXIF, so ImageMagick turns its decoding 90 degrees clockwise
# Kept as they are, not remade here: oversized-grid.heic, a fuzzer's change of photo.heic into a
# 1 x 1 grid of 26742 x 25393 pixels declared 24 x 16, and grid.heic, the same with the grid's
# output set to 24 x 16 (its expected pixels are remade below).
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/convert -size 24x16 gradient:'#ff0000-#0000ff' -fx 'u+0.3*i/w' -depth 8 "$work/photo.png"
/usr/bin/convert "$work/photo.png" \( -size 24x16 gradient:white-black \) -alpha off -compose CopyOpacity -composite \
    -depth 8 "$work/alpha.png"
/usr/bin/convert -size 24x16 gradient:'#ff2000-#0010ff' -fx 'u+0.37*i/w-0.11*j/h' -depth 16 "$work/deep.png"
/usr/bin/convert -size 12x8 xc:'#c02010' "$work/red.png"
/usr/bin/convert -size 12x8 xc:'#1040c0' "$work/blue.png"
/usr/bin/convert "$work/photo.png" -depth 8 "rgb:$work/photo.rgb"

heif-enc -q 90 "$work/photo.png" -o photo.heic
heif-enc -A -q 90 "$work/photo.png" -o photo.avif
heif-enc -q 90 "$work/alpha.png" -o alpha.heic
heif-enc -L -p chroma=444 --matrix_coefficients=0 -b 10 "$work/deep.png" -o deep.heic
heif-enc -A -q 90 -b 12 "$work/deep.png" -o deep.avif
heif-enc -q 90 "$work/red.png" "$work/blue.png" -o collection.heic
/usr/bin/convert -size 200x150 gradient:'#ff0000-#0000ff' "$work/wide.png"
heif-enc -q 50 "$work/wide.png" -o wide.heic
cc -O1 -o "$work/write_oriented" write_oriented.c $(pkg-config --cflags --libs libheif)
"$work/write_oriented" "$work/photo.rgb" 24 16 2 0 mirrored.heic
"$work/write_oriented" "$work/photo.rgb" 24 16 5 0 transposed.heic
"$work/write_oriented" "$work/photo.rgb" 24 16 6 6 phone.heic
/usr/bin/python3 -c "
from PIL import Image
exif = Image.Exif()
exif[0x0112] = 6
Image.open('$work/photo.png').convert('RGB').save('$work/exif-only.jpg', quality=95, exif=exif.tobytes())"
heif-enc -q 90 "$work/exif-only.jpg" -o exif-only.heic

# heif-convert names the primary picture of a collection NAME-1.png.
reference() { heif-convert "$1" "$work/decoded.png" >/dev/null; ls "$work"/decoded*.png | head -1; }
for name in photo.heic photo.avif alpha.heic collection.heic mirrored.heic transposed.heic phone.heic grid.heic; do
    /usr/bin/convert "$(reference "$name")" -background white -alpha remove -depth 8 "rgb:${name%.*}-${name#*.}.rgb"
    rm "$work"/decoded*.png
done
/usr/bin/convert "$(reference exif-only.heic)" -rotate 90 -depth 8 rgb:exif-only-heic.rgb
rm "$work"/decoded*.png
for name in deep.heic deep.avif; do
    /usr/bin/convert "$(reference "$name")" -endian MSB -depth 16 "rgb:${name%.*}-${name#*.}.rgb16"
    rm "$work"/decoded*.png
done
