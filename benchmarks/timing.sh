# Timing helpers for the benchmark scripts; source it after setting RUNS.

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
