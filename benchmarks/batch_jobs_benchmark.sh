#!/usr/bin/env bash
# Times the four batch jobs over 8 photo-like pictures of 4000 x 3000 (plasma
# clouds with noise, made by ImageMagick), from PPM and from JPEG files:
# reduce to 480 rows as JPEG, and full-size PNG, BMP and GIF; and the same
# 8 photos as HEIC files reduced to 480-row JPEGs. zavoruvor-batch
# (one job per processor) against libvips (vipsthumbnail, vips copy) and
# ImageMagick's mogrify, each with its default threads, all in this one run.
# Then zavoruvor-batch's peak memory with 1, 2 and 4 jobs. Prints seconds
# (best of RUNS) and peak memory in MiB. Installs libvips-tools when missing;
# BUILD_DIR and RUNS as in helpers.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source benchmarks/helpers.sh
command -v vips >/dev/null || { apt-get update && apt-get install -y libvips-tools; }
build_release zavoruvor-batch
make_work_folder
make_photos
make_heic_photos

ours="$build/app/zavoruvor-batch"
out="$work/run/out"
row() {
    local job=$1 kind=$2 zv=$3 vips=$4 magick=$5
    read -r t_zv m_zv < <(eval "measure $work/$kind $zv")
    read -r t_vips m_vips < <(eval "measure $work/$kind $vips")
    read -r t_magick m_magick < <(eval "measure $work/$kind $magick")
    printf '%-26s %-4s %8s %8s %8s   %6s %6s   (MiB: %s %s %s)\n' "$job" "$kind" "$t_zv" "$t_vips" "$t_magick" \
        "$(calc "$t_zv / $t_vips")" "$(calc "$t_magick / $t_zv")" "$m_zv" "$m_vips" "$m_magick"
}

echo "8 photos of 4000 x 3000; seconds, best of $runs; $(nproc) processors"
printf '%-26s %-4s %8s %8s %8s   %6s %6s\n' job from zv vips magick zv/vips magick/zv
for kind in ppm jpg; do
    row "reduce to 480 rows, JPEG" $kind "$ours --in-place --format jpg --preset 0 IN" \
        "vipsthumbnail --size x480 -o '$out/%s.jpg' IN" "mogrify -filter Lanczos -resize x480 -format jpg -path OUT IN"
    row "full size, PNG" $kind "$ours --format png IN" \
        "each 'vips copy IN $out/\$(basename IN).png'" "mogrify -format png -path OUT IN"
    row "full size, BMP" $kind "$ours --format bmp IN" \
        "each 'vips copy IN $out/\$(basename IN).bmp'" "mogrify -format bmp -path OUT IN"
    row "full size, GIF" $kind "$ours --format gif IN" \
        "each 'vips copy IN $out/\$(basename IN).gif'" "mogrify -format gif -path OUT IN"
done
row "reduce to 480 rows, JPEG" heic "$ours --in-place --format jpg --preset 0 IN" \
    "vipsthumbnail --size x480 -o '$out/%s.jpg' IN" "mogrify -filter Lanczos -resize x480 -format jpg -path OUT IN"

echo "zavoruvor-batch peak memory in MiB (seconds), reduce to 480 rows from JPEG and full-size PNG from PPM:"
for jobs in 1 2 4; do
    read -r t1 m1 < <(measure "$work/jpg" "$ours" --in-place --jobs "$jobs" --format jpg --preset 0 IN)
    read -r t2 m2 < <(measure "$work/ppm" "$ours" --jobs "$jobs" --format png IN)
    echo "  --jobs $jobs: $m1 ($t1 s), $m2 ($t2 s)"
done
