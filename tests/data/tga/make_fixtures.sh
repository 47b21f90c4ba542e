#!/bin/sh
# Writes the Targa fixtures from colour.png and alpha.png (7 x 4 pixels) with
# ImageMagick, GraphicsMagick, netpbm and Pillow, and beside each its pixels
# as ImageMagick reads them, upright and laid over white (<name>.rgb). Run in this folder.
set -e
im() { /usr/bin/convert "$@"; }
for rle in None RLE; do
    r=$(echo $rle | tr A-Z a-z)
    im colour.png -type Palette -compress $rle im_cmap_$r.tga
    im colour.png -colorspace Gray -compress $rle im_gray_$r.tga
    im colour.png -type TrueColor -compress $rle im_rgb24_$r.tga
    im colour.png -depth 5 -compress $rle im_rgb16_$r.tga
    im alpha.png -type TrueColorAlpha -compress $rle im_rgba32_$r.tga
done
# GraphicsMagick writes raw rows only.
gm convert colour.png gm_rgb24_none.tga
gm convert alpha.png gm_rgba32_none.tga
gm convert colour.png -colorspace Gray gm_gray_none.tga
pngtopam colour.png > colour.ppm
pngtopam -alphapam alpha.png > alpha.pam
for opt in "" -norle; do
    r=${opt:+raw}; r=${r:-rle}
    pamtotga $opt -cmap colour.ppm > netpbm_cmap_$r.tga
    ppmtotga $opt -rgb colour.ppm > netpbm_rgb24_$r.tga
    pamtotga $opt -rgb alpha.pam > netpbm_rgba32_$r.tga
    ppmtopgm colour.ppm | pamtotga $opt -mono > netpbm_gray_$r.tga
done
/usr/bin/python3 - <<'PY'
from PIL import Image
colour = Image.open("colour.png")
alpha = Image.open("alpha.png")
for compression in (None, "tga_rle"):
    c = "rle" if compression else "raw"
    for orientation, o in ((-1, "bottomup"), (1, "topdown")):
        colour.quantize(16).save(f"pil_cmap_{c}_{o}.tga", compression=compression, orientation=orientation)
        colour.convert("L").save(f"pil_gray_{c}_{o}.tga", compression=compression, orientation=orientation)
        colour.save(f"pil_rgb24_{c}_{o}.tga", compression=compression, orientation=orientation)
        alpha.save(f"pil_rgba32_{c}_{o}.tga", compression=compression, orientation=orientation)
    alpha.convert("LA").save(f"pil_graya_{c}.tga", compression=compression)
    # ImageMagick reads 16-bit gray files as 5-bit levels without alpha, so
    # these pixels are Pillow's reading, laid over white.
    read = Image.open(f"pil_graya_{c}.tga").convert("LA")
    with open(f"pil_graya_{c}.rgb", "wb") as rgb:
        for gray, coverage in read.getdata():
            rgb.write(bytes([(gray * coverage + 255 * (255 - coverage) + 127) // 255] * 3))
PY
rm colour.ppm alpha.pam
for f in *.tga; do
    case $f in pil_graya_*) continue ;; esac
    im "$f" -auto-orient -background white -flatten -depth 8 "rgb:${f%.tga}.rgb"
done
