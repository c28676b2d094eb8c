#!/usr/bin/env bash
# Builds everything and runs the tests under a private X display and sound server.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/build.sh"

source "$here/scripts/test-env.sh"
trap sonoptra_env_stop EXIT
sonoptra_env_start

cd "$here/build"
ctest --output-on-failure -j "$(nproc)" "$@"
