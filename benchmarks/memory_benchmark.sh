#!/usr/bin/env bash
# Memory and time of very large pictures, JPEG quality 90, each program with
# its own default threads (one file: ours lends the idle processors to
# reducing it; vips uses one thread per processor):
#   one 40000 x 25000 RGB picture (a gigapixel) as PPM, deflate TIFF in
#   strips, non-interlaced PNG and JPEG, each reduced to 480 rows:
#   zavoruvor-batch --height 480 against vipsthumbnail --size x480;
#   one 8000 x 6000 PNG converted to JPEG at its own size: zavoruvor-batch
#   against vips jpegsave;
# both under /usr/bin/time -v. Prints a Markdown
# table of wall seconds (best of RUNS, default 1 here: each run reads
# gigabytes), peak resident memory (largest of the runs) and the ratios
# ours / vips, and the message of each failed run. Then shows the refusal of a
# picture that does not fit: an 8000 x 6000 interlaced PNG (144 MB of pixels,
# which its interlacing keeps from being converted row by row) converted under
# prlimit --as, at the smallest limit in steps of 50 MB at which the program
# starts and refuses it.
# The pictures are photo-like (blurred colour noise enlarged 50 times, with
# fine grain), made by vips commands that stream, so making them takes little
# memory, in a folder under /tmp that is removed at the end, or in the folder
# MEMORY_BENCH_PICTURES, kept for later runs.
# MEMORY_BENCH_SCALE (default 1) scales the sides of both pictures: 0.1 runs in
# about a minute. Installs libvips-tools when missing; BUILD_DIR as in helpers.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source benchmarks/helpers.sh
runs=${RUNS:-1}
scale=${MEMORY_BENCH_SCALE:-1}
command -v vipsthumbnail >/dev/null || { apt-get update && apt-get install -y libvips-tools; }
build_release zavoruvor-batch
ours=$build/app/zavoruvor-batch
TMPDIR=/tmp make_work_folder

# A side of $1 pixels at the scale, a multiple of 50 (the enlargement).
scaled() { awk "BEGIN { s = int($1 * $scale / 50 + 0.5) * 50; print (s < 50 ? 50 : s) }"; }

# A photo-like RGB picture of $2 x $3 pixels (multiples of 50) in the file $1,
# any format vips writes; $4 seeds the noise. Colour noise 50 times smaller,
# blurred and its bands mixed as in photos, is enlarged; a grid of 10 x 10
# copies of a noise tile changes its low bits, so that it compresses about
# as a photo does.
make_picture() {
    local out=$1 width=$2 height=$3 seed=$4 parts=$work/parts
    mkdir "$parts"
    printf '3 3\n0.6 0.3 0.3\n0.3 0.6 0.3\n0.3 0.3 0.6\n' >"$parts/mix.mat"
    vips gaussnoise "$parts/noise.v" $((3 * width / 50)) $((height / 50)) --mean 0 --sigma 60 --seed "$seed"
    vips bandfold "$parts/noise.v" "$parts/colours.v" --factor 3
    vips gaussblur "$parts/colours.v" "$parts/blurred.v" 2
    vips recomb "$parts/blurred.v" "$parts/mixed.v" "$parts/mix.mat"
    vips linear "$parts/mixed.v" "$parts/small.v" 4 128 --uchar
    vips resize "$parts/small.v" "$parts/field.v" 50
    vips gaussnoise "$parts/grain.v" $((3 * width / 10)) $((height / 10)) --mean 4 --sigma 3 --seed "$seed"
    vips bandfold "$parts/grain.v" "$parts/grain3.v" --factor 3
    vips linear "$parts/grain3.v" "$parts/tile.v" 1 0 --uchar
    vips replicate "$parts/tile.v" "$parts/grid.v" 10 10
    vips boolean "$parts/field.v" "$parts/grid.v" "$out" eor
    rm -rf "$parts"
}

# The big picture in its four files, the compressed ones written at once.
make_big_pictures() {
    local savers=()
    make_picture "$pictures/big.ppm" "$1" "$2" 1
    vips tiffsave "$pictures/big.ppm" "$pictures/big.tif" --compression deflate & savers+=($!)
    vips pngsave "$pictures/big.ppm" "$pictures/big.png" --filter all & savers+=($!)
    vips jpegsave "$pictures/big.ppm" "$pictures/big.jpg" --Q 90 & savers+=($!)
    for saver in "${savers[@]}"; do wait "$saver"; done
}

# Runs a command $runs times under /usr/bin/time -v, with an empty folder
# $work/out for its output. Sets seconds (the best wall clock), mib (the
# largest peak resident memory) and failure (for a failed run, the last line
# it wrote on standard error before a summary, or how it ended).
measure_command() {
    local wall kib
    seconds="" mib=0 failure=""
    for _ in $(seq "$runs"); do
        rm -rf "$work/out" && mkdir "$work/out"
        if ! /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt"; then
            failure=$(grep -v ' files converted' "$work/stderr.txt" | tail -n 1 || true)
            failure=${failure:-$(grep -m 1 '^Command' "$work/time.txt")}
        fi
        wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0
                                                       for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' \
                   "$work/time.txt")
        kib=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
        if [ -z "$seconds" ] || [ "$(calc "$wall < $seconds")" = "1.000" ]; then seconds=$wall; fi
        if [ "$kib" -gt "$mib" ]; then mib=$kib; fi
    done
    mib=$(awk "BEGIN { printf \"%.0f\", $mib / 1024 }")
}

# $1 / $2, or "-" when $2 is 0.
ratio() {
    if [ "$(calc "$2 == 0")" = "1.000" ]; then echo -; else calc "$1 / $2"; fi
}

notes=()

# Notes the failure $3 of the program $2 in the row $1, without the program's
# own name before its message.
add_note() {
    local program=${2##*/}
    notes+=("$1, $program: ${3#"$program: "}")
}

# Prints the table row $1: ours is the command up to "--", the peer the rest.
compare_row() {
    local name=$1 ours_seconds ours_mib ours_failure command=()
    shift
    while [ "$1" != -- ]; do command+=("$1"); shift; done
    shift
    measure_command "${command[@]}"
    ours_seconds=$seconds ours_mib=$mib ours_failure=$failure
    [ -z "$ours_failure" ] || add_note "$name" "${command[0]}" "$ours_failure"
    measure_command "$@"
    [ -z "$failure" ] || add_note "$name" "$1" "$failure"
    if [ -n "$ours_failure" ]; then
        echo "| $name | failed after $ours_seconds | $ours_mib | $seconds | $mib | - | - |"
    else
        echo "| $name | $ours_seconds | $ours_mib | $seconds | $mib | $(ratio "$ours_seconds" "$seconds")" \
             "| $(ratio "$ours_mib" "$mib") |"
    fi
}

# The smallest address-space limit, from 100 MB in steps of 50 MB, under
# which the program refuses the picture $1 with its message; larger limits
# are not tried once a run converts it.
show_refusal() {
    local megabytes=100 status
    for megabytes in $(seq 100 50 4000); do
        rm -rf "$work/out" && mkdir "$work/out"
        status=0
        prlimit --as=$((megabytes * 1000000)) "$ours" --jobs 1 --output-dir "$work/out" "$1" \
            >/dev/null 2>"$work/stderr.txt" || status=$?
        if grep -q 'Cannot hold the picture in memory' "$work/stderr.txt"; then
            echo "prlimit --as=$((megabytes * 1000000)) zavoruvor-batch --jobs 1 $(basename "$1"):"
            grep -m 1 'Cannot hold the picture in memory' "$work/stderr.txt" | sed 's/^/    /'
            return
        fi
        [ "$status" != 0 ] || break
    done
    echo "prlimit --as: $(basename "$1") converted at $megabytes MB without the message first"
}

big_width=$(scaled 40000) big_height=$(scaled 25000)
medium_width=$(scaled 8000) medium_height=$(scaled 6000)
# MEMORY_BENCH_PICTURES names a folder that keeps the pictures for later
# runs; they are made there once per scale.
pictures=${MEMORY_BENCH_PICTURES:-$work/pictures}
mkdir -p "$pictures"
start=$(date +%s)
if [ "$(cat "$pictures/scale" 2>/dev/null)" != "$scale" ]; then
    make_big_pictures "$big_width" "$big_height"
    make_picture "$pictures/medium.png" "$medium_width" "$medium_height" 2
    vips black "$pictures/black.v" 8000 6000 --bands 3
    vips pngsave "$pictures/black.v" "$pictures/refused.png" --interlace
    echo "$scale" >"$pictures/scale"
fi
echo "Pictures ready in $(($(date +%s) - start)) s (scale $scale); bytes per pixel of the big one:" \
     "$(for kind in tif png jpg; do
            echo "$kind $(calc "$(stat -c %s "$pictures/big.$kind") / ($big_width * $big_height)")"
        done | paste -sd ' ')."
echo

echo "| job | zavoruvor-batch s | MiB | vips s | MiB | time ours / vips | memory ours / vips |"
echo "| --- | ---: | ---: | ---: | ---: | ---: | ---: |"
for kind in ppm tif png jpg; do
    compare_row "$big_width x $big_height $kind to 480 rows" \
        "$ours" --format jpg --height 480 --output-dir "$work/out" "$pictures/big.$kind" \
        -- vipsthumbnail "$pictures/big.$kind" --size x480 -o "$work/out/%s.jpg[Q=90]"
done
compare_row "$medium_width x $medium_height png to jpg" \
    "$ours" --format jpg --output-dir "$work/out" "$pictures/medium.png" \
    -- vips jpegsave "$pictures/medium.png" "$work/out/medium.jpg" --Q 90
echo
if [ ${#notes[@]} -gt 0 ]; then
    printf -- '- %s\n' "${notes[@]}"
    echo
fi
show_refusal "$pictures/refused.png"
