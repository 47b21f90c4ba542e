#!/usr/bin/env bash
# Times decoding a scanned page: an A4 page at 300 dpi (2480 x 3508, 60 lines
# of text drawn by ImageMagick) stored as one Group 4 fax strip by tiffcp.
# Ours: the TIFF reader loading it in-process (picture_load_benchmark);
# against tiffcp -c none (decoding, then writing 1 MB of uncompressed rows)
# and ImageMagick decoding it (convert FILE null:), both whole programs; all
# in this one run, seconds best of RUNS, and the ratios. BUILD_DIR and RUNS as
# in helpers.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source benchmarks/helpers.sh
command -v tiffcp >/dev/null || { apt-get update && apt-get install -y libtiff-tools; }
build_release picture_load_benchmark
make_work_folder

text=$(for i in $(seq 60); do echo "Line $i: The quick brown fox jumps over the lazy dog, 0123456789 times."; done)
/usr/bin/convert -size 2480x3508 xc:white -fill black -pointsize 40 -annotate +150+200 "$text" \
    -alpha off -threshold 50% -depth 1 "$work/page.tif"
tiffcp -c g4 -r 3508 "$work/page.tif" "$work/g4.tif"

ours=$("$build/benchmarks/picture_load_benchmark" "$work/g4.tif" "$((runs * 3))")
tiffcp_s=$(best_of tiffcp -c none "$work/g4.tif" "$work/plain.tif")
magick=$(best_of /usr/bin/convert "$work/g4.tif" null:)
echo "Group 4 A4 page (2480 x 3508, $(stat -c %s "$work/g4.tif") bytes), seconds, best of $runs:" \
     "ours $ours, tiffcp -c none $tiffcp_s, convert null: $magick"
echo "ours / tiffcp $(calc "$ours / $tiffcp_s"), ours / convert $(calc "$ours / $magick")"
