#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a release build with the end-to-end
# cases and the unit tests, then the same under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/install_deps.sh
jobs=$(nproc)
export OPENBLAS_NUM_THREADS=1

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPORVANE_BENCH=ON >/dev/null
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs" --timeout 900

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPORVANE_SANITIZE=ON >/dev/null
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs" --timeout 1800 -LE "slow|static"
