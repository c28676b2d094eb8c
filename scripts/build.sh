#!/usr/bin/env bash
# Builds into build/ the given targets (all of them, tests and benchmarks
# included, when none is given), and the data folder.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh"
jobs=$(nproc)
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ "$#" -eq 0 ]; then
  cmake --build "$here/build" -j "$jobs"
  cmake --build "$here/build" --target sonoptra_data_folder -j "$jobs"
else
  cmake --build "$here/build" --target "$@" sonoptra_data_folder -j "$jobs"
fi
