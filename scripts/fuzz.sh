#!/usr/bin/env bash
# Builds the readers' fuzzer with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it.
#   scripts/fuzz.sh [SECONDS] [SEED-FOLDER...]
# Defaults: 600 seconds on the portable map seeds. New inputs collect in
# build-fuzz/corpus; findings are written to build-fuzz/ as crash-*/leak-*.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh
command -v clang++ >/dev/null || { apt-get update && apt-get install -y clang libclang-rt-dev; }
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DZAVORUVOR_FUZZ=ON -DZAVORUVOR_GUI=OFF
cmake --build build-fuzz -j"$(nproc)" --target fuzz_readers
seconds=${1:-600}
shift || true
seeds=("$@")
[ ${#seeds[@]} -gt 0 ] || seeds=(tests/fuzz/corpus/ppm)
mkdir -p build-fuzz/corpus
cd build-fuzz
exec tests/fuzz/fuzz_readers -max_total_time="$seconds" -rss_limit_mb=2560 -timeout=20 -print_final_stats=1 \
     corpus "${seeds[@]/#/../}"
