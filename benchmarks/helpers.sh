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
