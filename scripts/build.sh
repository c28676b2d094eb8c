#!/usr/bin/env bash
# Builds the program, the tests and the data folder into build/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh"
jobs=$(nproc)
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j "$jobs"
cmake --build "$here/build" --target sonoptra_data_folder -j "$jobs"
