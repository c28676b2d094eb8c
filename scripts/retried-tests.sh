#!/usr/bin/env bash
# Names the tests of a ctest run (its Testing/Temporary/LastTest.log) that
# failed and then passed on their second run. Each run of a test is logged as
# "N/M Test: NAME", followed after its output by "Test Passed." or
# "Test Failed.".
set -euo pipefail
log=${1:?usage: retried-tests.sh LastTest.log}
if [ ! -r "$log" ]; then
  echo "No ctest log at $log: the tests that needed their retry are not known."
  exit 0
fi
retried=$(awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); next }
  /^Test Failed\.$/ { if (name != "") failed[name] = 1; name = ""; next }
  /^Test Passed\.$/ { if (name != "" && (name in failed)) retried[name] = 1; name = ""; next }
  END { for (n in retried) print n }
' "$log" | sort)
if [ -z "$retried" ]; then
  echo "No test needed its retry."
else
  echo "Tests that passed only on their retry ($(printf '%s\n' "$retried" | wc -l)):"
  printf '%s\n' "$retried" | while IFS= read -r name; do echo "  $name"; done
fi
