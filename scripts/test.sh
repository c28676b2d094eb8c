#!/usr/bin/env bash
# Builds everything and runs the tests under a private X display and sound server.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/build.sh"

source "$here/scripts/test-env.sh"
trap sonoptra_env_stop EXIT
sonoptra_env_start

cd "$here/build"
log=Testing/Temporary/LastTest.log
rm -f "$log"
# A test that fails is run once more before the run counts as failed: the
# window tests share one X server and a loaded machine can refuse a
# connection now and then. A real fault fails both times; a test that needed
# its second run is named at the end all the same.
status=0
ctest --output-on-failure -j "$(nproc)" --repeat until-pass:2 "$@" || status=$?
"$here/scripts/retried-tests.sh" "$log" || true
exit "$status"
