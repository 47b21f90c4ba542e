#!/usr/bin/env bash
# Remakes the HEIF and AVIF fixtures with heif-enc (libheif-examples) from
# pictures ImageMagick draws; expected pixels are heif-convert's decoding
# (the library's reference tool), as raw RGB written by ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
/usr/bin/convert -size 24x16 gradient:'#ff0000-#0000ff' -fx 'u+0.3*i/w' -depth 8 photo.png
/usr/bin/convert photo.png \( -size 24x16 gradient:white-black \) -alpha off -compose CopyOpacity -composite -depth 8 alpha.png
heif-enc -q 90 photo.png -o photo.heic
heif-enc -A -q 90 photo.png -o photo.avif
heif-enc -q 90 alpha.png -o alpha.heic
for name in photo.heic photo.avif alpha.heic; do
    heif-convert "$name" "${name%.*}-${name#*.}.png" >/dev/null
    /usr/bin/convert "${name%.*}-${name#*.}.png" -background white -alpha remove -depth 8 "rgb:${name%.*}-${name#*.}.rgb"
    rm "${name%.*}-${name#*.}.png"
done
rm photo.png alpha.png
