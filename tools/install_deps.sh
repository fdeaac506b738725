#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, only those missing.
set -euo pipefail
# libblas3 and liblapack3: the reference BLAS and LAPACK, beside OpenBLAS (which stays the
# default); ./test.sh runs the release tests once more with them.  zlib1g-dev: zlib's crc32,
# the checksums of the lengths file beside the restart file.
packages=(g++ cmake ninja-build liblapack-dev libopenblas-dev libgtest-dev libgmock-dev
          libbenchmark-dev libblas3 liblapack3 python3 zlib1g-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages and not root: run as root or install them: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
