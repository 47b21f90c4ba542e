#!/usr/bin/env bash
# Remakes the metadata fixtures: one 32 x 24 picture drawn by ImageMagick,
# stored as JPEG and TIFF (ImageMagick), PNG (ImageMagick), WebP (cwebp) and
# HEIF (heif-enc), then tagged by exiftool as a camera and a photo editor
# would tag it:
#   EXIF   make, model, date taken, exposure time, f-number, ISO, GPS
#          position, orientation 6 (turn 90 degrees clockwise), pixel size
#   XMP    a title, and the colour mode and profile name a photo editor
#          records (outputs must drop them: they are RGB in sRGB)
#   IPTC   a caption (JPEG and TIFF only: the other formats have no place
#          for IPTC)
#   photo.jpg also carries an EXIF thumbnail, which outputs must drop.
# The tests read the expected values from these files with exiftool.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/convert -size 32x24 gradient:'#c04020-#2060c0' -type TrueColor -depth 8 -strip "PNG24:$work/photo.png"
/usr/bin/convert "$work/photo.png" -resize 8x6 "$work/thumbnail.jpg"
cp "$work/photo.png" photo.png
/usr/bin/convert "$work/photo.png" -quality 90 photo.jpg
/usr/bin/convert "$work/photo.png" -type TrueColor -compress none photo.tif
cwebp -quiet -q 90 "$work/photo.png" -o photo.webp
heif-enc -q 90 "$work/photo.png" -o photo.heic

camera=(-Make="Kaamos Optics" -Model="KO-7 Mark II" -DateTimeOriginal="2023:07:14 06:42:10"
        -ExposureTime=1/250 -FNumber=5.6 -ISO=200
        -GPSLatitude=59.437 -GPSLatitudeRef=N -GPSLongitude=24.7536 -GPSLongitudeRef=E
        -Orientation#=6 -ExifImageWidth=32 -ExifImageHeight=24
        -XMP-dc:Title="Harbour at dawn"
        -XMP-photoshop:ColorMode#=3 -XMP-photoshop:ICCProfileName="Adobe RGB (1998)")
caption=(-IPTC:Caption-Abstract="Fishing boats leaving the harbour")
exiftool -q -overwrite_original "${camera[@]}" "${caption[@]}" "-ThumbnailImage<=$work/thumbnail.jpg" photo.jpg
exiftool -q -overwrite_original "${camera[@]}" "${caption[@]}" photo.tif
exiftool -q -overwrite_original "${camera[@]}" photo.png photo.webp photo.heic
