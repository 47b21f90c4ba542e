#!/bin/sh
# Writes the SGI fixtures from colour.png and alpha.png (7 x 4 pixels) with
# ImageMagick, GraphicsMagick, netpbm and Pillow, and beside each its pixels
# as Pillow reads them, laid over white (<name>.rgb; ImageMagick agrees but
# fails on 16-bit gray files). Run in this folder.
set -e
im() { /usr/bin/convert "$@"; }
# ImageMagick packs 8-bit files only; GraphicsMagick writes 8-bit files only.
for rle in None RLE; do
    r=$(echo $rle | tr A-Z a-z)
    im colour.png -compress $rle im_rgb_8_$r.sgi
    im alpha.png -compress $rle im_rgba_8_$r.sgi
    im colour.png -colorspace Gray -compress $rle im_gray_8_$r.sgi
    gm convert colour.png -compress $rle gm_rgb_8_$r.sgi
    gm convert alpha.png -compress $rle gm_rgba_8_$r.sgi
done
im colour.png -depth 16 im_rgb_16_none.sgi
im alpha.png -depth 16 im_rgba_16_none.sgi
im colour.png -colorspace Gray -depth 16 im_gray_16_none.sgi
pngtopam colour.png > colour.ppm
for storage in -verbatim -rle; do
    pnmtosgi $storage colour.ppm > netpbm_rgb_8$storage.sgi
    ppmtopgm colour.ppm | pnmtosgi $storage > netpbm_gray_8$storage.sgi
    pamdepth 65535 colour.ppm | pnmtosgi $storage > netpbm_rgb_16$storage.sgi
    ppmtopgm colour.ppm | pamdepth 65535 | pnmtosgi $storage > netpbm_gray_16$storage.sgi
done
rm colour.ppm
/usr/bin/python3 - <<'PY'
from PIL import Image
colour = Image.open("colour.png")
colour.save("pil_rgb_8.sgi")
Image.open("alpha.png").save("pil_rgba_8.sgi")
colour.convert("L").save("pil_gray_8.sgi")
PY
/usr/bin/python3 - <<'PY'
import glob
from PIL import Image
for name in glob.glob("*.sgi"):
    picture = Image.open(name).convert("RGBA")
    white = Image.new("RGBA", picture.size, (255, 255, 255, 255))
    white.alpha_composite(picture)
    open(name[:-4] + ".rgb", "wb").write(white.convert("RGB").tobytes())
PY
