#!/usr/bin/env bash
# Times writing a 4000 x 3000 photo-like picture as PNG (level 7, Sub filter),
# as JPEG (quality 90, 4:2:0) and as GIF (the 6 x 6 x 6 cube, no dithering)
# against ImageMagick's convert with the same settings, and prints the ratios.
# BUILD_DIR (default build-bench) takes the release build, RUNS (default 3) is
# the number of runs of which the best counts.
set -euo pipefail
cd "$(dirname "$0")/.."
source benchmarks/helpers.sh
build_release write_benchmark
make_work_folder
"$build/benchmarks/write_benchmark" "$work/source.ppm"

ours=$("$build/benchmarks/write_benchmark" "$work" "$runs")
read -r _ our_png our_png_bytes < <(grep '^png' <<<"$ours")
read -r _ our_jpg our_jpg_bytes < <(grep '^jpg' <<<"$ours")
read -r _ our_gif our_gif_bytes < <(grep '^gif' <<<"$ours")
read_only=$(best_of convert "$work/source.ppm" null:)
im_png=$(best_of convert "$work/source.ppm" -define png:compression-level=7 -define png:compression-filter=1 \
                 "$work/im.png")
im_jpg=$(best_of convert "$work/source.ppm" -quality 90 -sampling-factor 2x2 "$work/im.jpg")
im_gif=$(best_of convert "$work/source.ppm" -dither None -remap netscape: "$work/im.gif")

echo "seconds, best of $runs: ours png $our_png, jpg $our_jpg, gif $our_gif;" \
     "convert png $im_png, jpg $im_jpg, gif $im_gif, reading alone $read_only"
echo "bytes: ours png $our_png_bytes, jpg $our_jpg_bytes, gif $our_gif_bytes;" \
     "convert png $(stat -c %s "$work/im.png"), jpg $(stat -c %s "$work/im.jpg"), gif $(stat -c %s "$work/im.gif")"
echo "ours / convert, whole run:            png $(calc "$our_png / $im_png"), jpg $(calc "$our_jpg / $im_jpg")," \
     "gif $(calc "$our_gif / $im_gif")"
echo "ours / convert, less convert reading: png $(calc "$our_png / ($im_png - $read_only)")," \
     "jpg $(calc "$our_jpg / ($im_jpg - $read_only)"), gif $(calc "$our_gif / ($im_gif - $read_only)")"
