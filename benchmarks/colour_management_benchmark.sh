#!/usr/bin/env bash
# The cost of colour management on the batch job "reduce 4000 x 3000 photos
# to 480 rows, JPEG" (8 photo-like JPEG files, as in
# reduce_batch_benchmark.sh), single-threaded: once untagged, once tagged
# with an Adobe RGB profile (ImageMagick -profile, Ghostscript's a98.icc),
# against VIPS_CONCURRENCY=1 vipsthumbnail, which converts tagged photos to
# sRGB too. Metadata is not carried (--strip), so that only the colours
# count. With BEFORE set to another build's zavoruvor-batch (say, one from
# before colour management and metadata), its untagged time is printed
# beside ours.
# Prints seconds (best of RUNS) and the ratios; BUILD_DIR and RUNS as in
# helpers.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source benchmarks/helpers.sh
command -v vipsthumbnail >/dev/null || { apt-get update && apt-get install -y libvips-tools; }
build_release zavoruvor-batch
make_work_folder
export VIPS_CONCURRENCY=1
make_photos
mkdir "$work/tagged"
for photo in "$work"/jpg/*.jpg; do
    convert "$photo" -profile tests/data/colour/srgb.icc -profile tests/data/colour/a98.icc -quality 90 \
        "$work/tagged/$(basename "$photo")"
done

ours() { measure "$work/$1" "$2" --in-place --format jpg --preset 0 --jobs 1 "${@:3}" IN; }
echo "8 photos of 4000 x 3000 to 480 rows, JPEG; seconds best of $runs"
read -r untagged _ < <(ours jpg "$build/app/zavoruvor-batch" --strip)
read -r tagged _ < <(ours tagged "$build/app/zavoruvor-batch" --strip)
read -r vips_untagged _ < <(measure "$work/jpg" vipsthumbnail --size x480 -o "$work/run/out/%s.jpg" IN)
read -r vips_tagged _ < <(measure "$work/tagged" vipsthumbnail --size x480 -o "$work/run/out/%s.jpg" IN)
echo "untagged: zavoruvor-batch $untagged s, vipsthumbnail $vips_untagged s," \
     "ratio $(calc "$untagged / $vips_untagged")"
echo "Adobe RGB: zavoruvor-batch $tagged s, vipsthumbnail $vips_tagged s, ratio $(calc "$tagged / $vips_tagged")"
echo "tagged / untagged: zavoruvor-batch $(calc "$tagged / $untagged"), vipsthumbnail" \
     "$(calc "$vips_tagged / $vips_untagged")"
if [ -n "${BEFORE:-}" ]; then
    read -r before _ < <(ours jpg "$BEFORE")
    echo "untagged, before: $before s; now / before $(calc "$untagged / $before")"
fi
