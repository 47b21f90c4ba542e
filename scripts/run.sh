#!/usr/bin/env bash
# Installs what is needed, builds the program and starts its window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZAVORUVOR_TESTS=OFF
cmake --build build -j"$(nproc)"
exec build/app/window/zavoruvor "$@"
