#!/usr/bin/env bash
# Size against quality of the WebP and AVIF outputs, for choosing their
# default quality settings (AVIF 60 on libheif's scale, WebP 90): the 8
# photo-like 4000 x 3000 pictures of helpers.sh (JPEG files), reduced to 1080
# rows by zavoruvor-batch into PNG files, which zavoruvor-batch then writes as
# AVIF at quality 30 to 90, as WebP at 70 to 95 and, for comparison, as JPEG
# at 90. Each output is decoded by an independent tool (heif-convert, dwebp,
# ImageMagick) and compared with its reduced PNG: PSNR by ImageMagick's
# compare, SSIM (over red, green and blue) by ffmpeg's ssim filter, both
# averaged over the photos. Prints a Markdown table of the total bytes, bits
# per pixel, PSNR and SSIM; then one of AVIF quality 60 at the AV1 encoder's
# speeds 5 to 9, with the seconds each took, for choosing the default speed
# 6. Installs ffmpeg when missing; BUILD_DIR as in helpers.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source benchmarks/helpers.sh
command -v ffmpeg >/dev/null || { apt-get update && apt-get install -y ffmpeg; }
build_release zavoruvor-batch
make_work_folder
make_photos
# zavoruvor-batch with its summary (on standard error) shown only when it fails.
ours() {
    "$build/app/zavoruvor-batch" --jobs 2 "$@" >/dev/null 2>"$work/batch.txt" || { cat "$work/batch.txt"; exit 1; }
}
# Sums and means with the six decimals of ffmpeg's SSIM.
calc6() { awk "BEGIN { printf \"%.6f\", $1 }"; }

ours --format png --height 1080 --output-dir "$work/reduced" "$work"/jpg/*.jpg
pixels=$(identify -format '%w*%h+' "$work"/reduced/*.png)
pixels=$(calc "${pixels}0")

# The reduced photos written by zavoruvor-batch with the given options into
# $work/out; prints the seconds that took.
write_outputs() {
    local start
    rm -rf "$work/out"
    start=$(date +%s.%N)
    ours "$@" --output-dir "$work/out" "$work"/reduced/*.png
    calc "$(date +%s.%N) - $start"
}

# The outputs in $work/out decoded into PNG files beside them.
decode_outputs() {
    local extension=$1 photo
    for photo in "$work"/out/*."$extension"; do
        case $extension in
            avif) heif-convert "$photo" "$photo.png" >/dev/null ;;
            webp) dwebp -quiet "$photo" -o "$photo.png" ;;
            jpg) convert "$photo" "$photo.png" ;;
        esac
    done
}

# One row of the table for the outputs in $work/out.
table_row() {
    local label=$1 extension=$2 bytes=0 psnr=0 ssim=0 count=0 photo reference
    for photo in "$work"/out/*."$extension"; do
        reference="$work/reduced/$(basename "$photo" ".$extension").png"
        bytes=$((bytes + $(stat -c %s "$photo")))
        psnr=$(calc6 "$psnr + $(compare -metric PSNR "$reference" "$photo.png" null: 2>&1 || true)")
        ssim=$(calc6 "$ssim + $(ffmpeg -nostdin -i "$photo.png" -i "$reference" -lavfi ssim -f null - 2>&1 |
                                  sed -n 's/.* All:\([0-9.]*\).*/\1/p')")
        count=$((count + 1))
    done
    printf '| %s | %d | %.2f | %.2f | %.4f |\n' "$label" "$bytes" "$(calc6 "$bytes * 8 / $pixels")" \
           "$(calc6 "$psnr / $count")" "$(calc6 "$ssim / $count")"
}

echo "8 photos of 4000 x 3000 reduced to 1080 rows ($(calc "$pixels / 8 / 1000000") megapixels each)"
echo "| output | bytes | bits per pixel | PSNR dB | SSIM |"
echo "| --- | ---: | ---: | ---: | ---: |"
for quality in 30 40 50 60 70 80 90; do
    write_outputs --format avif --quality "$quality" >/dev/null
    decode_outputs avif
    table_row "AVIF quality $quality" avif
done
for quality in 70 75 80 85 90 95; do
    write_outputs --format webp --quality "$quality" >/dev/null
    decode_outputs webp
    table_row "WebP quality $quality" webp
done
write_outputs --format jpg --quality 90 >/dev/null
decode_outputs jpg
table_row "JPEG quality 90" jpg

echo
echo "AVIF quality 60 by the AV1 encoder's speed (seconds for the 8 photos, one at a time)"
echo "| output | bytes | bits per pixel | PSNR dB | SSIM |"
echo "| --- | ---: | ---: | ---: | ---: |"
for speed in 5 6 7 8 9; do
    seconds=$(write_outputs --format avif --quality 60 --speed "$speed" --jobs 1)
    decode_outputs avif
    table_row "speed $speed ($seconds s)" avif
done
