#!/usr/bin/env bash
# Builds the media and narrated-lesson tests (and only they, with what they
# link) under ThreadSanitizer into build-tsan/ and runs them under a private
# X display and sound server (as scripts/test.sh does). A race reported
# anywhere fails its test, and the run. Extra arguments go to ctest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=${SONOPTRA_TSAN_JOBS:-3}
out="$here/build-tsan"

# Only the media tests and the narrated lessons' tests, with the program's
# library they link, are configured (tests/CMakeLists.txt); a compiler cache
# makes a second build cheap.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$here" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONOPTRA_TSAN=ON -DSONOPTRA_BENCH=OFF \
  "${launcher[@]}" >/dev/null
start=$(date +%s)
cmake --build "$out" -j "$jobs" --target test_media test_narrated
echo "tsan: built in $(( $(date +%s) - start )) s"
# The tests that need the data folder read it from the build folder; the
# data is the same whatever the program is built with.
if [ -d "$here/build/data" ] && [ ! -e "$out/data" ]; then ln -s "$here/build/data" "$out/data"; fi

source "$here/scripts/test-env.sh"
trap sonoptra_env_stop EXIT
sonoptra_env_start

# A race is a failure; the reports name both threads' stacks. The lock-order
# checker is left off: Mesa's GLX holds more than the 64 locks at once it can
# follow as it destroys a context, and it then aborts the test.
export TSAN_OPTIONS="halt_on_error=0 exitcode=66 detect_deadlocks=0 suppressions=$here/scripts/tsan.supp ${TSAN_OPTIONS:-}"
# A library named by "called_from_lib" must stay loaded to the end; Mesa's
# driver is unloaded with each display connection, so it is loaded first.
mesa=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1)
if [ -n "$mesa" ]; then export LD_PRELOAD="$mesa${LD_PRELOAD:+ $LD_PRELOAD}"; fi
cd "$out"
# Two films are judged against 20 seconds of wall clock, which the
# sanitizer's slowdown overruns; scripts/test.sh runs them.
wallClock='AVerdictsChimeSoundsOnceAndWholeBeforeTheVerdictSpeaks|AfterAStallTheScenesFollowTheirClipAndNoClipIsCut'
start=$(date +%s)
status=0
ctest --output-on-failure -j "$jobs" -E "\\.(${wallClock})$" "$@" || status=$?
echo "tsan: tests ran in $(( $(date +%s) - start )) s"
exit "$status"
