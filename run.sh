#!/usr/bin/env bash
# Installs what is missing, builds Porvane and atmcheck (Release) and runs Porvane in a problem
# directory:
#   ./run.sh [problem-dir]        (default: the bundled example, examples/default)
# The results are written in the problem directory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/tools/install_deps.sh"
cmake -S "$here" -B "$here/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build/release" -j "$(nproc)" --target porvane atmcheck
problem=${1:-$here/examples/default}
if [ ! -f "$problem/root.inp" ] && [ ! -f "$problem/root.dat" ]; then
  echo "$problem holds no root.inp or root.dat" >&2
  exit 1
fi
cd "$problem"
exec "$here/build/release/src/run/porvane"
