#!/usr/bin/env bash
# Names the tests of a ctest run (its Testing/Temporary/LastTest.log) that
# failed and then passed on their second run, and prints each one's first
# failure. Each run of a test is logged as "N/M Test: NAME", its output
# between "Output:" and "<end of output>", then "Test Passed." or
# "Test Failed.".
#
# The retry is there for one thing only: the shared X server refusing a
# connection on a loaded machine. Exits 1 when a retried test's first failure
# was anything else, since that is a fault the retry would otherwise hide.
set -euo pipefail
log=${1:?usage: retried-tests.sh LastTest.log}
if [ ! -r "$log" ]; then
  echo "No ctest log at $log: the tests that needed their retry are not known."
  exit 0
fi
refused='failed to open display'
awk -v refused="$refused" '
  /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); out = ""; inout = 0; next }
  name != "" && /^Output:$/ { inout = 1; getline; next }
  inout && /^<end of output>$/ { inout = 0; next }
  inout { out = out $0 "\n"; next }
  /^Test Failed\.$/ {
    if (name != "" && !(name in first)) first[name] = out
    name = ""; next
  }
  /^Test Passed\.$/ { if (name != "" && (name in first)) retried[name] = 1; name = ""; next }
  END {
    n = 0; bad = 0
    for (t in retried) names[++n] = t
    # A plain insertion sort keeps the names in order without gawk.
    for (i = 2; i <= n; i++) { v = names[i]; for (j = i - 1; j >= 1 && names[j] > v; j--) names[j + 1] = names[j]; names[j + 1] = v }
    if (n == 0) { print "No test needed its retry."; exit 0 }
    printf "Tests that passed only on their retry (%d):\n", n
    for (i = 1; i <= n; i++) {
      t = names[i]
      kind = index(first[t], refused) ? "the display server refused a connection" : "NOT a refused display connection"
      printf "  %s (%s)\n", t, kind
      if (!index(first[t], refused)) bad++
    }
    for (i = 1; i <= n; i++) {
      t = names[i]
      printf "\n--- first failure of %s ---\n%s--- end of %s ---\n", t, first[t], t
    }
    if (bad > 0) {
      printf "\n%d retried test(s) first failed for another reason than a refused display connection: the run fails.\n", bad
      exit 1
    }
  }
' "$log"
