#!/usr/bin/env bash
# Builds the media and narrated-lesson tests under ThreadSanitizer into
# build-tsan/ and runs them under a private X display and sound server (as
# scripts/test.sh does). A race reported anywhere fails its test, and the run.
# Extra arguments go to ctest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=${SONOPTRA_TSAN_JOBS:-$(nproc)}
out="$here/build-tsan"

cmake -S "$here" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONOPTRA_TSAN=ON -DSONOPTRA_BENCH=OFF >/dev/null
cmake --build "$out" -j "$jobs" --target test_media test_lessons
# The tests that need the data folder read it from the build folder; the
# data is the same whatever the program is built with.
if [ -d "$here/build/data" ] && [ ! -e "$out/data" ]; then ln -s "$here/build/data" "$out/data"; fi

source "$here/scripts/test-env.sh"
trap sonoptra_env_stop EXIT
sonoptra_env_start

# Every suite of the media tests, and the lesson tests that drive the
# narrated lessons' films and preparation (where their workers run) in
# process. The scene pictures and the runs of the whole program take many
# minutes each under the sanitizer (every frame is drawn by the software
# renderer), so they are left to scripts/test.sh.
suites() { "$1" --gtest_list_tests ${2:+--gtest_filter="$2"} | grep -v '^ ' | sed 's/\..*//' | sort -u; }
narrated='*Narrated*:ChordsIntroTest*:ChordsIntroClips*:IntroLessonTest*:IntroImageSetsTest*:IntroLateTopicsTest*'
names=$( { suites "$out/tests/test_media"; suites "$out/tests/test_lessons" "$narrated"; } | paste -sd '|')
# A race is a failure; the reports name both threads' stacks.
export TSAN_OPTIONS="halt_on_error=0 exitcode=66 second_deadlock_stack=1 suppressions=$here/scripts/tsan.supp ${TSAN_OPTIONS:-}"
cd "$out"
# Two films are judged against 20 seconds of wall clock, which the
# sanitizer's slowdown overruns; scripts/test.sh runs them.
wallClock='AVerdictsChimeSoundsOnceAndWholeBeforeTheVerdictSpeaks|AfterAStallTheScenesFollowTheirClipAndNoClipIsCut'
ctest --output-on-failure -j "$jobs" -R "^(${names})\\." -E "\\.(${wallClock})$" "$@"
