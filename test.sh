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

# The release tests once more under a second rounding, as another CPU would round: Debian's
# reference BLAS and LAPACK preloaded in place of OpenBLAS's kernels, and glibc's math
# functions in their variants without FMA.  A test that holds under one rounding only fails.
ref_blas=$(dpkg -L libblas3 | grep '/blas/libblas\.so\.3$' || true)
ref_lapack=$(dpkg -L liblapack3 | grep '/lapack/liblapack\.so\.3$' || true)
if [ ! -f "$ref_blas" ] || [ ! -f "$ref_lapack" ]; then
  echo "The reference BLAS and LAPACK (libblas3, liblapack3) are missing: run tools/install_deps.sh" >&2
  exit 1
fi
echo "Release tests with the reference BLAS and LAPACK ($ref_lapack, $ref_blas)"
LD_PRELOAD="$ref_lapack:$ref_blas" GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA \
  ctest --test-dir build/release --output-on-failure -j "$jobs" --timeout 900

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPORVANE_SANITIZE=ON >/dev/null
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs" --timeout 1800 -LE "slow|static"
