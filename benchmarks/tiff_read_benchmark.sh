#!/usr/bin/env bash
# Times converting 4000 x 3000 RGB TIFF files, one deflate- and one
# LZW-compressed (both with the horizontal predictor, 16 rows per strip, as
# tiffcp writes them), to PNG at full size with zavoruvor-batch against
# ImageMagick's convert doing the same, both in this one run; prints the
# ratios and the peak memory of each program. tiffcp (libtiff-tools) writes
# the files.
# BUILD_DIR (default build-bench) takes the release build, RUNS (default 3) is
# the number of runs of which the best counts.
set -euo pipefail
cd "$(dirname "$0")/.."
source benchmarks/helpers.sh
command -v tiffcp >/dev/null || { apt-get update && apt-get install -y libtiff-tools; }
build_release zavoruvor-batch
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/ours" "$work/theirs"
/usr/bin/convert -size 4000x3000 gradient:red-blue -swirl 270 -attenuate 0.3 +noise Gaussian -depth 8 \
    "$work/source.tif"
tiffcp -c zip:2 -r 16 "$work/source.tif" "$work/ours/deflate.tif"
tiffcp -c lzw:2 -r 16 "$work/source.tif" "$work/ours/lzw.tif"
cp "$work/ours/"*.tif "$work/theirs/"

# Peak resident memory in megabytes of one run.
peak_mb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1 | awk '{ printf "%.0f", $1 / 1024 }'; }

for kind in deflate lzw; do
    ours=$(best_of "$build/app/zavoruvor-batch" --format png "$work/ours/$kind.tif")
    theirs=$(best_of /usr/bin/convert "$work/theirs/$kind.tif" -define png:compression-level=7 \
                     -define png:compression-filter=1 "$work/theirs/$kind.png")
    ours_mb=$(peak_mb "$build/app/zavoruvor-batch" --format png "$work/ours/$kind.tif")
    theirs_mb=$(peak_mb /usr/bin/convert "$work/theirs/$kind.tif" -define png:compression-level=7 \
                        -define png:compression-filter=1 "$work/theirs/$kind.png")
    cmp -s <(/usr/bin/convert "$work/ours/$kind.png" rgb:-) <(/usr/bin/convert "$work/theirs/$kind.png" rgb:-) ||
        echo "warning: the two $kind conversions differ" >&2
    echo "$kind: file $(stat -c %s "$work/ours/$kind.tif") bytes; seconds, best of $runs: ours $ours," \
         "convert $theirs; ours / convert $(calc "$ours / $theirs"); peak memory: ours $ours_mb MB," \
         "convert $theirs_mb MB"
done
