#!/usr/bin/env bash
# Builds the readers' fuzzer with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it.
#   [FUZZ_TARGET=NAME] scripts/fuzz.sh [SECONDS] [SEED-FOLDER...]
# Defaults: 600 seconds on the portable map seeds. New inputs collect in
# build-fuzz/corpus; findings are written to build-fuzz/ as crash-*/leak-*.
# FUZZ_TARGET=fuzz_run_length_decoders, fuzz_deflate_jpeg_thunder_decoders,
# fuzz_ccitt_decoders, fuzz_lzw_decoder, fuzz_png, fuzz_webp, fuzz_heif, fuzz_avif or fuzz_metafile runs one family instead, on its seeds in
# tests/fuzz/corpus/<family>, collecting in build-fuzz/corpus-<family>.
# FUZZ_BUILD=DIR builds and collects in DIR instead, so two runs can go at once.
# FUZZ_RSS_MB raises the memory limit (2560 MB) for readers whose largest
# legal picture needs more: a 16383-pixel-square WebP with alpha, about 2.2 GB.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh
command -v clang++ >/dev/null || { apt-get update && apt-get install -y clang libclang-rt-dev; }
build=${FUZZ_BUILD:-build-fuzz}
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DZAVORUVOR_FUZZ=ON -DZAVORUVOR_GUI=OFF
target=${FUZZ_TARGET:-fuzz_readers}
family=${target#fuzz_}
cmake --build "$build" -j"$(nproc)" --target "$target"
export LSAN_OPTIONS=suppressions=$PWD/tests/leak_suppressions.txt:print_suppressions=0
seconds=${1:-600}
shift || true
seeds=("$@")
default_seeds=tests/fuzz/corpus/ppm
corpus=corpus
if [ "$target" != fuzz_readers ]; then
    default_seeds=tests/fuzz/corpus/$family
    corpus=corpus-$family
fi
[ ${#seeds[@]} -gt 0 ] || seeds=("$default_seeds")
mkdir -p "$build/$corpus"
cd "$build"
exec tests/fuzz/"$target" -max_total_time="$seconds" -rss_limit_mb="${FUZZ_RSS_MB:-2560}" -timeout=20 -print_final_stats=1 \
     "$corpus" "${seeds[@]/#/$OLDPWD/}"
