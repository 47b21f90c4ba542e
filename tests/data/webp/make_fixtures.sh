#!/usr/bin/env bash
# Remakes the WebP fixtures with the webp package's cwebp, img2webp and dwebp
# (the library's reference decoder) from pictures ImageMagick draws.
#   photo.png       24 x 16 colour gradient;  alpha.png: the same with a fading alpha
#   lossless.webp   cwebp -lossless photo.png        (expected: photo.png's pixels)
# Expected pixels go to NAME.rgb, raw RGB written by ImageMagick.
#   lossy.webp      cwebp -q 80 photo.png            (expected: dwebp's decoding)
#   alpha.webp      cwebp -lossless -exact alpha.png (expected: alpha.png over white)
#   animated.webp   img2webp -lossless of red then blue 8 x 8 frames (expected: the red frame)
#   oriented.webp   photo.png saved by Pillow, lossless, with EXIF orientation 6 (expected: photo.png
#                   turned 90 degrees clockwise by ImageMagick)
set -euo pipefail
cd "$(dirname "$0")"
/usr/bin/convert -size 24x16 gradient:'#ff0000-#0000ff' -fx 'u+0.3*i/w' -depth 8 photo.png
/usr/bin/convert photo.png \( -size 24x16 gradient:white-black \) -alpha off -compose CopyOpacity -composite -depth 8 alpha.png
cwebp -quiet -lossless photo.png -o lossless.webp
cwebp -quiet -q 80 photo.png -o lossy.webp
cwebp -quiet -lossless -exact alpha.png -o alpha.webp
/usr/bin/convert -size 8x8 xc:red red.png
/usr/bin/convert -size 8x8 xc:blue blue.png
img2webp -lossless red.png blue.png -o animated.webp
/usr/bin/python3 -c "
from PIL import Image
exif = Image.Exif()
exif[0x0112] = 6
Image.open('photo.png').convert('RGB').save('oriented.webp', lossless=True, exif=exif.tobytes())"
dwebp -quiet lossy.webp -ppm -o lossy.ppm
# The expected pixels as raw RGB, by ImageMagick.
/usr/bin/convert photo.png -depth 8 rgb:photo.rgb
/usr/bin/convert alpha.png -background white -alpha remove -depth 8 rgb:alpha.rgb
/usr/bin/convert lossy.ppm -depth 8 rgb:lossy.rgb
/usr/bin/convert photo.png -rotate 90 -depth 8 rgb:oriented.rgb
rm red.png blue.png lossy.ppm
