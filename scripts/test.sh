#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test; the window's tests draw
# off screen.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAVORUVOR_SANITIZE=ON
cmake --build build-test -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/leak_suppressions.txt:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-test -j"$(nproc)" --output-on-failure

# Window titles as X11 shows them: the platform adds to them there only.
xvfb-run -a env QT_QPA_PLATFORM=xcb XDG_DATA_HOME="$PWD/build-test/tests/data-home" \
    build-test/tests/window_tests --gtest_filter='*TitlesOnScreen*'

# The batch engine's threads once more under ThreadSanitizer, in a small
# build of the core and the engine's tests.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAVORUVOR_THREAD_SANITIZE=ON -DZAVORUVOR_GUI=OFF
cmake --build build-tsan -j"$(nproc)" --target batch_engine_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 XDG_DATA_HOME=$PWD/build-tsan/data-home build-tsan/tests/batch_engine_tests
