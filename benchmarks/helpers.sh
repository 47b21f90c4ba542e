# Helpers for the benchmark scripts; source it from the project folder.
# BUILD_DIR (default build-bench) takes the release build, RUNS (default 3)
# is the number of runs of which the best counts.
build=${BUILD_DIR:-build-bench}
runs=${RUNS:-3}

# Builds the given targets in the release build, without sanitizers or tests.
build_release() {
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZAVORUVOR_BENCHMARKS=ON -DZAVORUVOR_TESTS=OFF \
          -DZAVORUVOR_GUI=OFF -DZAVORUVOR_SANITIZE=OFF >/dev/null
    cmake --build "$build" -j2 --target "$@" >/dev/null
}

# Arithmetic on decimal seconds.
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }

# Best wall-clock seconds of $runs runs of a command.
best_of() {
    local best="" start end seconds
    for _ in $(seq "$runs"); do
        start=$(date +%s.%N)
        "$@" >/dev/null
        end=$(date +%s.%N)
        seconds=$(calc "$end - $start")
        if [ -z "$best" ] || [ "$(calc "$seconds < $best")" = "1.000" ]; then best=$seconds; fi
    done
    echo "$best"
}

# Makes the temporary folder $work, removed when the script exits.
make_work_folder() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
}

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

# 8 photo-like pictures of 4000 x 3000 (plasma clouds with noise, made by
# ImageMagick) in $work/ppm, and as JPEG files of quality 90 in $work/jpg.
make_photos() {
    mkdir "$work/ppm" "$work/jpg"
    for i in 1 2 3 4 5 6 7 8; do
        /usr/bin/convert -size 1000x750 -seed "$i" plasma: -resize 4000x3000! -attenuate 0.3 +noise Gaussian \
            "$work/ppm/photo$i.ppm"
        /usr/bin/convert "$work/ppm/photo$i.ppm" -quality 90 "$work/jpg/photo$i.jpg"
    done
}

# The same 8 pictures as HEIC photos (heif-enc, quality 75) in $work/heic,
# after make_photos.
make_heic_photos() {
    mkdir "$work/heic"
    for i in 1 2 3 4 5 6 7 8; do
        heif-enc -q 75 "$work/jpg/photo$i.jpg" -o "$work/heic/photo$i.heic" >/dev/null
    done
}
