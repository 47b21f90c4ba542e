#!/usr/bin/env bash
# Writes the PCX fixtures with other programs, and beside each FILE.pcx the
# pixels an independent decoder shows as FILE.rgb: netpbm's pcxtoppm, or
# ImageMagick (laying alpha over white) for the stored and alpha files, which
# pcxtoppm does not read. Needs ImageMagick 6, GraphicsMagick, netpbm and
# Pillow.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Small sources with odd widths: 14 colours (9x4), 8 colours (11x3), 4
# colours (5x3), 2 colours (9x3), black and white (11x3), true colour (5x3),
# gray (7x3) and colour with alpha (5x3).
/usr/bin/python3 - "$work" <<'PY'
import sys
from PIL import Image
w = sys.argv[1] + '/'
def paint(mode, size, colour, name):
    im = Image.new(mode, size)
    for y in range(size[1]):
        for x in range(size[0]):
            im.putpixel((x, y), colour(x, y))
    im.save(w + name)
c14 = [(0,0,0),(255,255,255),(200,30,40),(20,180,60),(30,60,210),(250,220,10),(120,0,130),
       (0,140,150),(90,90,90),(170,170,170),(255,128,0),(60,20,0),(255,150,200),(10,60,30)]
c8 = [(0,0,0),(255,255,255),(200,30,40),(20,180,60),(30,60,210),(250,220,10),(120,0,130),(0,140,150)]
c4 = [(0,0,0),(230,40,50),(40,200,90),(255,255,255)]
c2 = [(200,30,40),(30,60,210)]
paint('RGB', (9, 4), lambda x, y: c14[(x * 3 + y * 5) % 14], 'c14.ppm')
paint('RGB', (11, 3), lambda x, y: c8[(x * 3 + y * 5) % 8], 'c8.ppm')
paint('RGB', (5, 3), lambda x, y: c4[(x + 2 * y) % 4], 'c4.ppm')
paint('RGB', (9, 3), lambda x, y: c2[(x * x + y) % 2], 'c2.ppm')
paint('1', (11, 3), lambda x, y: (x + y) % 3 == 0, 'bw.pbm')
paint('RGB', (5, 3), lambda x, y: (x * 50 + 3, y * 100 + 7, (x * y * 37) % 256), 'tc.ppm')
paint('L', (7, 3), lambda x, y: (x * 37 + y * 11) % 256, 'gray.pgm')
paint('RGBA', (5, 3), lambda x, y: (x * 50 + 3, y * 100 + 7, 200 - x * 20, [0, 255, 128, 64, 200][(x + y) % 5]), 'alpha.png')
PY

gm convert "$work/bw.pbm" -type Bilevel gm_1bit.pcx
gm convert "$work/c14.ppm" -type Palette gm_8bit.pcx
gm convert "$work/tc.ppm" gm_24bit.pcx
gm convert "$work/tc.ppm" -compress None gm_24bit_stored.pcx
gm convert "$work/alpha.png" gm_alpha_stored.pcx
/usr/bin/convert "$work/c14.ppm" -type Palette im_8bit.pcx
/usr/bin/convert "$work/c14.ppm" -type Palette -compress None im_8bit_stored.pcx
/usr/bin/convert "$work/tc.ppm" im_24bit.pcx
/usr/bin/convert "$work/alpha.png" im_alpha.pcx
ppmtopcx -packed "$work/c2.ppm" > netpbm_1bit_colours.pcx
ppmtopcx -packed "$work/c4.ppm" > netpbm_2bit.pcx
ppmtopcx "$work/c4.ppm" > netpbm_2planes.pcx
ppmtopcx -planes=3 "$work/c8.ppm" > netpbm_3planes.pcx
ppmtopcx -packed "$work/c14.ppm" > netpbm_4bit.pcx
ppmtopcx -packed -xpos=3 -ypos=2 "$work/c14.ppm" > netpbm_4bit_offset.pcx
ppmtopcx "$work/c14.ppm" > netpbm_4planes.pcx
ppmtopcx -8bit "$work/c14.ppm" > netpbm_8bit.pcx
ppmtopcx -24bit "$work/tc.ppm" > netpbm_24bit.pcx
/usr/bin/python3 - "$work" <<'PY'
import sys
from PIL import Image
w = sys.argv[1] + '/'
Image.open(w + 'bw.pbm').save('pillow_1bit.pcx')
Image.open(w + 'gray.pgm').save('pillow_gray.pcx')
Image.open(w + 'c14.ppm').quantize(14).save('pillow_8bit.pcx')
Image.open(w + 'tc.ppm').save('pillow_24bit.pcx')
PY
# Plane files as older programs write them, changed here in the header:
# version 3 (which promises no palette, yet the colour map is shown) and
# gray palette information.
/usr/bin/python3 - <<'PY'
def patched(source, target, change):
    data = bytearray(open(source, 'rb').read())
    change(data)
    open(target, 'wb').write(data)
patched('netpbm_3planes.pcx', 'netpbm_3planes_version3.pcx', lambda d: d.__setitem__(1, 3))
patched('netpbm_2planes.pcx', 'netpbm_2planes_gray_info.pcx', lambda d: d.__setitem__(68, 2))
PY

for file in *.pcx; do
    name=${file%.pcx}
    case $name in
    *stored* | *alpha*) /usr/bin/convert "$file" -background white -alpha remove -depth 8 "rgb:$name.rgb" ;;
    *) pcxtoppm "$file" | /usr/bin/convert ppm:- -depth 8 "rgb:$name.rgb" ;;
    esac
done
