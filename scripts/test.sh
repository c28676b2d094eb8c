#!/usr/bin/env bash
# Builds everything and runs the tests under a private X display and sound server.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/build.sh"

source "$here/scripts/test-env.sh"
trap sonoptra_env_stop EXIT
sonoptra_env_start
# The display, the sound server, the data folder and the packages are all
# here: a test that finds one missing fails instead of skipping.
export SONOPTRA_TEST_ENV=1

cd "$here/build"
# Every test runs once: a failure fails the run, whatever its cause, so that
# nothing a second run might pass over goes unseen.
status=0
ctest --output-on-failure -j "$(nproc)" "$@" || status=$?

# ctest runs each test in a process of its own; a developer runs a whole
# binary. The binaries that do not start the real program, and the course
# screens' (quick, though one test starts it), run whole, in order and
# shuffled (the seed is printed), so that no test passes only because it
# runs alone.
if [ "$#" -eq 0 ]; then
  seed=$(( $(date +%s) % 100000 + 1 ))
  for binary in test_core test_course test_datagen test_gui test_music test_platform test_singing; do
    orders=("" "--gtest_shuffle --gtest_random_seed=$seed")
    for order in "${orders[@]}"; do
      # shellcheck disable=SC2086
      if tests/$binary $order >"Testing/Temporary/$binary-whole.log" 2>&1; then
        echo "Whole run of $binary ${order:-in order}: passed"
      else
        echo "Whole run of $binary ${order:-in order}: FAILED"
        grep -E '^\[  FAILED  \]|Failure|failure$' "Testing/Temporary/$binary-whole.log" | head -n 40
        status=1
      fi
    done
  done
fi
exit "$status"
