#!/usr/bin/env bash
# Times the four batch jobs over 8 photo-like pictures of 4000 x 3000 (plasma
# clouds with noise, made by ImageMagick), from PPM and from JPEG files:
# reduce to 480 rows as JPEG, and full-size PNG, BMP and GIF. zavoruvor-batch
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
mkdir "$work/ppm" "$work/jpg"
for i in 1 2 3 4 5 6 7 8; do
    /usr/bin/convert -size 1000x750 -seed "$i" plasma: -resize 4000x3000! -attenuate 0.3 +noise Gaussian \
        "$work/ppm/photo$i.ppm"
    /usr/bin/convert "$work/ppm/photo$i.ppm" -quality 90 "$work/jpg/photo$i.jpg"
done

# Runs a command over fresh copies of one input folder ($1), $runs times;
# prints the best wall-clock seconds and the largest peak resident memory in
# MiB. In the command, IN stands for the copied files and OUT for an output
# folder; "each" before the command runs it once per file, with IN the file
# and OUT/NAME.EXT its output (for tools that take one file at a time).
measure() {
    local inputs=$1 best="" peak=0 start end seconds kib each=""
    shift
    if [ "$1" = each ]; then each=1; shift; fi
    for _ in $(seq "$runs"); do
        rm -rf "$work/run" && mkdir -p "$work/run/in" "$work/run/out"
        cp "$inputs"/* "$work/run/in/"
        start=$(date +%s.%N)
        if [ -n "$each" ]; then
            printf '%s\n' "$work"/run/in/* | /usr/bin/time -v -o "$work/time.txt" \
                xargs -I IN sh -c "$* >/dev/null" 2>/dev/null
        else
            local command=()
            for word in "$@"; do
                case $word in
                    IN) command+=("$work"/run/in/*) ;;
                    OUT) command+=("$work/run/out") ;;
                    *) command+=("$word") ;;
                esac
            done
            /usr/bin/time -v -o "$work/time.txt" "${command[@]}" >/dev/null 2>&1
        fi
        end=$(date +%s.%N)
        seconds=$(calc "$end - $start")
        kib=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
        if [ "$kib" -gt "$peak" ]; then peak=$kib; fi
        if [ -z "$best" ] || [ "$(calc "$seconds < $best")" = "1.000" ]; then best=$seconds; fi
    done
    echo "$best $(calc "$peak / 1024")"
}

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
    row "reduce to 480 rows, JPEG" $kind "$ours --format jpg --preset 0 IN" \
        "vipsthumbnail --size x480 -o '$out/%s.jpg' IN" "mogrify -filter Lanczos -resize x480 -format jpg -path OUT IN"
    row "full size, PNG" $kind "$ours --format png IN" \
        "each 'vips copy IN $out/\$(basename IN).png'" "mogrify -format png -path OUT IN"
    row "full size, BMP" $kind "$ours --format bmp IN" \
        "each 'vips copy IN $out/\$(basename IN).bmp'" "mogrify -format bmp -path OUT IN"
    row "full size, GIF" $kind "$ours --format gif IN" \
        "each 'vips copy IN $out/\$(basename IN).gif'" "mogrify -format gif -path OUT IN"
done

echo "zavoruvor-batch peak memory in MiB (seconds), reduce to 480 rows from JPEG and full-size PNG from PPM:"
for jobs in 1 2 4; do
    read -r t1 m1 < <(measure "$work/jpg" "$ours" --jobs "$jobs" --format jpg --preset 0 IN)
    read -r t2 m2 < <(measure "$work/ppm" "$ours" --jobs "$jobs" --format png IN)
    echo "  --jobs $jobs: $m1 ($t1 s), $m2 ($t2 s)"
done
