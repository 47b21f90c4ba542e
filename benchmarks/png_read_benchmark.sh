#!/usr/bin/env bash
# Times converting a 4000 x 3000 RGB PNG (a swirled gradient with noise, made
# by ImageMagick) to a Windows bitmap with zavoruvor-batch against ImageMagick's
# convert doing the same, both in this one run, and prints the ratio.
# BUILD_DIR (default build-bench) takes the release build, RUNS (default 3) is
# the number of runs of which the best counts.
set -euo pipefail
cd "$(dirname "$0")/.."
source benchmarks/helpers.sh
build_release zavoruvor-batch
make_work_folder
mkdir "$work/ours" "$work/theirs"
/usr/bin/convert -size 4000x3000 gradient:red-blue -swirl 270 -attenuate 0.3 +noise Gaussian \
    -define png:color-type=2 -define png:bit-depth=8 "$work/ours/source.png"
cp "$work/ours/source.png" "$work/theirs/source.png"
ours=$(best_of "$build/app/zavoruvor-batch" --format bmp "$work/ours/source.png")
theirs=$(best_of /usr/bin/convert "$work/theirs/source.png" "$work/theirs/source.bmp")
cmp -s <(/usr/bin/convert "$work/ours/source.bmp" rgb:-) <(/usr/bin/convert "$work/theirs/source.bmp" rgb:-) ||
    echo "warning: the two bitmaps differ" >&2
echo "file: $(stat -c %s "$work/ours/source.png") bytes; seconds, best of $runs: ours $ours, convert $theirs"
echo "ours / convert: $(calc "$ours / $theirs")"
