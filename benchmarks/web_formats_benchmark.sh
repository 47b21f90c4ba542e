#!/usr/bin/env bash
# Times the batch job "reduce 4000 x 3000 photos to 1080 rows" with WebP and
# AVIF outputs over the 8 photo-like JPEG files of helpers.sh, one thread
# each, at the same quality settings:
#   WebP quality 90: zavoruvor-batch --format webp --height 1080 --jobs 1
#     against cwebp -q 90 -resize 0 1080 (single-threaded unless -mt) and
#     vips thumbnail --height 1080 into webpsave Q=90 (VIPS_CONCURRENCY=1);
#   AVIF quality 60: zavoruvor-batch --format avif --height 1080 --jobs 1
#     against heif-enc -q 60 -p threads=1 on PNG files that vipsthumbnail
#     reduced beforehand (its time leaves out reading and reducing), and vips
#     thumbnail into heifsave compression=av1 Q=60 effort=3 (effort 3 is the
#     AV1 speed 6 that libheif, heif-enc and zavoruvor-batch take by default).
# vips takes no thread count for its AV1 encoder, so libheif gives it 4.
# Prints seconds (best of RUNS), peak memory, the outputs' total bytes, and
# the ratios ours / peer of time and size; against heif-enc also with our
# reading and reducing left out (zavoruvor-batch writing BMP files instead).
# Installs libvips-tools when missing; BUILD_DIR and RUNS as in helpers.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source benchmarks/helpers.sh
command -v vipsthumbnail >/dev/null || { apt-get update && apt-get install -y libvips-tools; }
build_release zavoruvor-batch
make_work_folder
export VIPS_CONCURRENCY=1
make_photos
mkdir "$work/reduced"
vipsthumbnail --size x1080 -o "$work/reduced/%s.png" "$work"/jpg/*.jpg

# Total bytes of the files of the last measured run with the given extension.
output_bytes() {
    find "$work/run" -name "*.$1" -printf '%s\n' | awk '{ bytes += $1 } END { print bytes + 0 }'
}

# One line per peer: its seconds, memory and bytes, and ours / peer.
compare_line() {
    local peer=$1 seconds=$2 mib=$3 bytes=$4
    echo "  $peer: $seconds s ($mib MiB), $bytes bytes; ours / peer: time $(calc "$ours / $seconds")," \
         "size $(calc "$ours_bytes / $bytes")"
}

echo "8 photos of 4000 x 3000 to 1080 rows; seconds best of $runs, peak memory in MiB"
read -r ours ours_mib < <(measure "$work/jpg" "$build/app/zavoruvor-batch" --in-place --format webp --quality 90 \
                                  --height 1080 --jobs 1 IN)
ours_bytes=$(output_bytes webp)
echo "WebP quality 90: zavoruvor-batch $ours s ($ours_mib MiB), $ours_bytes bytes"
read -r seconds mib < <(measure "$work/jpg" each cwebp -quiet -q 90 -resize 0 1080 IN -o IN.webp)
compare_line "cwebp" "$seconds" "$mib" "$(output_bytes webp)"
read -r seconds mib < <(measure "$work/jpg" each vips thumbnail IN "'IN.webp[Q=90]'" 100000 --height 1080)
compare_line "vips thumbnail, webpsave" "$seconds" "$mib" "$(output_bytes webp)"

read -r ours ours_mib < <(measure "$work/jpg" "$build/app/zavoruvor-batch" --in-place --format avif --quality 60 \
                                  --height 1080 --jobs 1 IN)
ours_bytes=$(output_bytes avif)
echo "AVIF quality 60: zavoruvor-batch $ours s ($ours_mib MiB), $ours_bytes bytes"
read -r seconds mib < <(measure "$work/reduced" each heif-enc -q 60 -p threads=1 IN -o IN.avif)
compare_line "heif-enc (on reduced PNG files)" "$seconds" "$mib" "$(output_bytes avif)"
read -r reducing _ < <(measure "$work/jpg" "$build/app/zavoruvor-batch" --in-place --format bmp --height 1080 \
                               --jobs 1 IN)
echo "    ours less reading and reducing ($reducing s) / heif-enc: $(calc "($ours - $reducing) / $seconds")"
read -r seconds mib < <(measure "$work/jpg" each vips thumbnail IN \
                                "'IN.avif[compression=av1,Q=60,effort=3,bitdepth=8]'" 100000 --height 1080)
compare_line "vips thumbnail, heifsave" "$seconds" "$mib" "$(output_bytes avif)"
