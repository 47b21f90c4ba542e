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
#   offset-frame.webp  webpmux: a red 8 x 8 first frame at 4,2 and a blue 12 x 10 second frame, so a
#                   12 x 10 canvas that the first frame leaves transparent around it (expected: drawn by
#                   ImageMagick, a red rectangle on white)
#   tall.webp       cwebp -q 95 of a 32 x 96 rippled gradient, cut short by the tests (expected: dwebp's decoding)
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
/usr/bin/convert -size 8x8 xc:'#c02010' red8.png
/usr/bin/convert -size 12x10 xc:'#1040c0' blue12.png
cwebp -quiet -lossless red8.png -o red8.webp
cwebp -quiet -lossless blue12.png -o blue12.webp
webpmux -frame red8.webp +100+4+2 -frame blue12.webp +100 -o offset-frame.webp
/usr/bin/convert -size 32x96 gradient:'#20c040-#f03010' -fx 'u+0.3*sin(i*j/5)' tall.png
cwebp -quiet -q 95 tall.png -o tall.webp
dwebp -quiet lossy.webp -ppm -o lossy.ppm
dwebp -quiet tall.webp -ppm -o tall.ppm
# The expected pixels as raw RGB, by ImageMagick.
/usr/bin/convert photo.png -depth 8 rgb:photo.rgb
/usr/bin/convert alpha.png -background white -alpha remove -depth 8 rgb:alpha.rgb
/usr/bin/convert lossy.ppm -depth 8 rgb:lossy.rgb
/usr/bin/convert photo.png -rotate 90 -depth 8 rgb:oriented.rgb
/usr/bin/convert -size 12x10 xc:white -fill '#c02010' -draw 'rectangle 4,2 11,9' -depth 8 rgb:offset-frame.rgb
/usr/bin/convert tall.ppm -depth 8 rgb:tall.rgb
rm red.png blue.png lossy.ppm red8.png blue12.png red8.webp blue12.webp tall.png tall.ppm
