#!/usr/bin/env bash
# Quality of the GIF colour reduction: the 8 photo-like 4000 x 3000 pictures
# of helpers.sh (PPM files), reduced to 1080 rows by zavoruvor-batch into
# bitmaps, then written as GIF by zavoruvor-batch with the fixed cube (the
# default) and with --gif-palette adaptive, and by ImageMagick's
# `convert -colors 256` (its own palette and dithering). Prints, per photo and
# on average, ImageMagick's PSNR of each GIF against its reduced bitmap, the
# bytes, and the seconds each took for all 8. BUILD_DIR as in helpers.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source benchmarks/helpers.sh
build_release zavoruvor-batch
make_work_folder
make_photos
batch="$build/app/zavoruvor-batch"
"$batch" --format bmp --height 1080 --output-dir "$work/reduced" "$work"/ppm/*.ppm >/dev/null 2>&1

# Seconds taken by a command.
timed() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    calc "$end - $start"
}
psnr() { compare -metric PSNR "$1" "$2" null: 2>&1 || true; }

mkdir "$work/cube" "$work/adaptive" "$work/magick"
cube_time=$(timed "$batch" --jobs 1 --format gif --output-dir "$work/cube" "$work"/reduced/*.bmp)
adaptive_time=$(timed "$batch" --jobs 1 --format gif --gif-palette adaptive --output-dir "$work/adaptive" \
                "$work"/reduced/*.bmp)
magick_start=$(date +%s.%N)
for bmp in "$work"/reduced/*.bmp; do
    convert "$bmp" -colors 256 "$work/magick/$(basename "$bmp" .bmp).gif"
done
magick_time=$(calc "$(date +%s.%N) - $magick_start")

echo "| photo | cube PSNR | adaptive PSNR | ImageMagick -colors 256 PSNR |"
echo "| --- | --- | --- | --- |"
sums="0 0 0"
for bmp in "$work"/reduced/*.bmp; do
    name=$(basename "$bmp" .bmp)
    row=()
    for kind in cube adaptive magick; do row+=("$(psnr "$bmp" "$work/$kind/$name.gif")"); done
    echo "| $name | ${row[0]} | ${row[1]} | ${row[2]} |"
    sums=$(awk -v s="$sums" -v a="${row[0]}" -v b="${row[1]}" -v c="${row[2]}" \
           'BEGIN { split(s, t, " "); printf "%f %f %f", t[1] + a, t[2] + b, t[3] + c }')
done
read -r cube adaptive magick <<<"$sums"
echo "| mean | $(calc "$cube / 8") | $(calc "$adaptive / 8") | $(calc "$magick / 8") |"
echo
bytes() { du -cb "$1"/*.gif | tail -1 | cut -f1; }
echo "| | cube | adaptive | ImageMagick |"
echo "| --- | --- | --- | --- |"
echo "| bytes | $(bytes "$work/cube") | $(bytes "$work/adaptive") | $(bytes "$work/magick") |"
echo "| seconds (8 photos, one at a time) | $cube_time | $adaptive_time | $magick_time |"
