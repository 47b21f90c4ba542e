#!/usr/bin/env bash
# Times reading a 4000 x 3000 GIF of 256 colours (a swirled gradient with
# noise, made by ImageMagick) against ImageMagick's own reading of it
# (convert FILE null:), and prints the ratio. BUILD_DIR (default build-bench)
# takes the release build, RUNS (default 3) is the number of runs of which the
# best counts.
set -euo pipefail
cd "$(dirname "$0")/.."
source benchmarks/helpers.sh
build_release gif_read_benchmark
make_work_folder
/usr/bin/convert -size 4000x3000 gradient:red-blue -swirl 270 -attenuate 0.3 +noise Gaussian \
    -dither None -colors 256 "$work/source.gif"

ours=$("$build/benchmarks/gif_read_benchmark" "$work/source.gif" "$runs")
our_load=$(awk '/^load / { print $2 }' <<<"$ours")
our_whole=$(awk '/^load\+draw/ { print $2 }' <<<"$ours")
theirs=$(best_of /usr/bin/convert "$work/source.gif" null:)
echo "file: $(stat -c %s "$work/source.gif") bytes; seconds, best of $runs:" \
     "ours load $our_load, load and draw $our_whole; convert $theirs"
echo "ours / convert: load $(calc "$our_load / $theirs"), load and draw $(calc "$our_whole / $theirs")"
