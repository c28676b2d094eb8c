#!/usr/bin/env bash
# Hears every narrator clip of the built data folder with the speech
# recognizer (the test suite hears a sample of each source) and prints the
# full table: each clip's length against its talk length and span, and the
# word error rate, then the summary over all clips.
#   scripts/narration_report.sh [SOURCE...]   e.g. chords_intro_3 (default: all)
# Needs a build (scripts/build.sh); runs as many sources at once as nproc allows.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
tests="$here/build/tests/test_datagen"
[ -x "$tests" ] || { echo "no $tests: build first (scripts/build.sh)" >&2; exit 1; }
if [ $# -gt 0 ]; then
  sources=("$@")
else
  sources=()
  for f in "$here"/data/narration/*.txt; do sources+=("$(basename "$f" .txt)"); done
fi
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
status=0
printf '%s\n' "${sources[@]}" |
  xargs -P "$(nproc)" -I{} sh -c 'SONOPTRA_NARRATION_ALL=1 "$1" --gtest_filter="Sources/NarrationSource.*/$2" >"$3/$2.log" 2>&1' _ "$tests" {} "$logs" ||
  status=1
for s in "${sources[@]}"; do
  echo "== $s"
  grep -E '^(clip |Purrlo|.*clips heard)' "$logs/$s.log" || true
  grep -q '\[  PASSED  \]' "$logs/$s.log" || echo "   (failed: see the checks above)"
done
# Summary over every clip: lengths against spans, the word error rates and
# how often the lessons' music terms were heard.
cat "$logs"/*.log | awk '
  /^Purrlo[^ ]*\.ogg +[0-9]/ {
    n++; wer = $6; sub("%", "", wer); rate[n] = wer / 100; name[n] = $1
    errors += rate[n] * $5; words += $5
    r = $2 / $4; if (r > worst) { worst = r; worstName = $1 }
    if ($2 > $4) over++
    if (rate[n] > 0.6) above60++
  }
  /: music terms heard [0-9]+ of [0-9]+$/ { termsHeard += $(NF - 2); terms += $NF }
  END {
    if (!n) { print "no clips heard"; exit 1 }
    for (i = 1; i <= n; i++) sorted[i] = rate[i]
    for (i = 2; i <= n; i++) { v = sorted[i]; j = i - 1; while (j > 0 && sorted[j] > v) { sorted[j + 1] = sorted[j]; j-- } sorted[j + 1] = v }
    median = n % 2 ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2
    k = int(0.9 * n + 0.999999); if (k < 1) k = 1
    p90 = sorted[k]
    share = terms ? termsHeard / terms : 1
    printf "\n%d clips: median WER %.1f%%, 90th percentile %.1f%%, largest %.0f%%, %d clips above 60%%; total %.1f%% of %d words\n",
      n, 100 * median, 100 * p90, 100 * sorted[n], above60 + 0, 100 * errors / words, words
    printf "music terms heard: %d of %d (%.1f%%)\n", termsHeard, terms, 100 * share
    printf "clips longer than their span: %d; largest length/span %.3f (%s)\n", over + 0, worst, worstName
    print "worst five:"
    for (k = 0; k < 5 && k < n; k++) {
      best = 0
      for (i = 1; i <= n; i++) if (!(i in shown) && (!best || rate[i] > rate[best])) best = i
      shown[best] = 1; printf "  %4.0f%%  %s\n", 100 * rate[best], name[best]
    }
    goal = median <= 0.10 && p90 <= 0.30 && above60 == 0 && share >= 0.85
    printf "goal (median <= 10%%, 90th percentile <= 30%%, no clip above 60%%, music terms >= 85%%): %s\n", goal ? "met" : "NOT met"
    if (over > 0) print "no clip may outlast its span"
    if (!goal || over > 0) exit 1
  }' || status=1
exit $status
