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
status=0

# ctest runs each test in a process of its own; a developer runs a whole
# binary. Without extra arguments every binary also runs whole, shuffled
# with a seed the run prints, so that no test passes only because it runs
# alone or after another: those that start the real program each on a
# display and sound server of their own, beside the rest of the run (they
# spend most of their time waiting for the program, and a private sound
# server gives each its own microphone); the others after ctest, in order
# as well. Each whole run's output is in Testing/Temporary/<binary>-whole.log.
whole_log() { echo "Testing/Temporary/$1-whole${2:+-$2}.log"; }
report_whole() {
  local binary=$1 order=$2 log=$3 code=$4
  if [ "$code" -eq 0 ]; then
    echo "Whole run of $binary $order: passed"
  else
    echo "Whole run of $binary $order: FAILED (exit $code, $log)"
    grep -E '^\[  FAILED  \]|Failure|failure$' "$log" | head -n 40 || true
    status=1
  fi
}
apart=(test_lessons test_app test_users test_media test_course)
declare -A pids=()
if [ "$#" -eq 0 ]; then
  seed=$(( $(date +%s) % 100000 + 1 ))
  echo "Whole runs shuffled with seed $seed"
  mkdir -p Testing/Temporary
  # Beside ctest they need CPUs of their own: on a machine of fewer than
  # four they would stretch the run far past its time, so they run whole
  # where there are more, and the run says it left them out.
  if [ "$(nproc)" -lt 4 ]; then
    echo "Whole runs of ${apart[*]} left out: $(nproc) CPUs (they run whole where there are 4 or more)"
    apart=()
  fi
  for binary in "${apart[@]}"; do
    (
      source "$here/scripts/test-env.sh"
      trap sonoptra_env_stop EXIT
      sonoptra_env_start
      tests/$binary --gtest_shuffle --gtest_random_seed=$seed
    ) >"$(whole_log "$binary" shuffled)" 2>&1 &
    pids[$binary]=$!
  done
fi

# Every test runs once: a failure fails the run, whatever its cause, so that
# nothing a second run might pass over goes unseen.
ctest --output-on-failure -j "$(nproc)" "$@" || status=$?

if [ "$#" -eq 0 ]; then
  for path in tests/test_core tests/test_datagen tests/test_gui tests/test_music tests/test_platform \
              tests/test_singing bench/test_bench_support; do
    binary=${path##*/}
    for order in "in order" "shuffled"; do
      log=$(whole_log "$binary" "${order// /-}")
      flags=()
      [ "$order" = shuffled ] && flags=(--gtest_shuffle "--gtest_random_seed=$seed")
      code=0
      "$path" "${flags[@]}" >"$log" 2>&1 || code=$?
      report_whole "$binary" "$order" "$log" "$code"
    done
  done
  for binary in "${apart[@]}"; do
    code=0
    wait "${pids[$binary]}" || code=$?
    report_whole "$binary" shuffled "$(whole_log "$binary" shuffled)" "$code"
  done
fi
exit "$status"
