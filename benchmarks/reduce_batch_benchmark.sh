#!/usr/bin/env bash
# Times the batch job "reduce 4000 x 3000 photos to 480 rows, JPEG" over 8
# photo-like pictures (plasma clouds with noise, made by ImageMagick), once
# from PPM and once from JPEG files, single-threaded: zavoruvor-batch
# --preset 0 against VIPS_CONCURRENCY=1 vipsthumbnail and ImageMagick's
# mogrify -filter Lanczos with MAGICK_THREAD_LIMIT=1, all in this one run.
# Prints seconds (best of RUNS), peak memory and the ratios. Installs
# libvips-tools when missing; BUILD_DIR and RUNS as in helpers.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source benchmarks/helpers.sh
command -v vipsthumbnail >/dev/null || { apt-get update && apt-get install -y libvips-tools; }
build_release zavoruvor-batch
make_work_folder
export VIPS_CONCURRENCY=1 MAGICK_THREAD_LIMIT=1
make_photos

echo "8 photos of 4000 x 3000 to 480 rows, JPEG; seconds best of $runs, peak memory in MiB"
for kind in ppm jpg; do
    read -r ours ours_mib < <(measure "$work/$kind" "$build/app/zavoruvor-batch" --in-place --format jpg --preset 0 IN)
    read -r vips vips_mib < <(measure "$work/$kind" vipsthumbnail --size x480 -o "$work/run/out/%s.jpg" IN)
    read -r magick magick_mib < <(measure "$work/$kind" mogrify -filter Lanczos -resize x480 -format jpg -path OUT IN)
    echo "$kind inputs: zavoruvor-batch $ours s ($ours_mib MiB), vipsthumbnail $vips s ($vips_mib MiB)," \
         "mogrify $magick s ($magick_mib MiB)"
    echo "$kind inputs: zavoruvor-batch / vipsthumbnail $(calc "$ours / $vips")," \
         "mogrify / zavoruvor-batch $(calc "$magick / $ours")"
done
