#!/usr/bin/env bash
# Fails when a file under src/ includes from a floor above its own.
# Usage: scripts/check_layers.sh [source folder, default src/]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
src=${1:-$here/src}

# The floors, from the bottom; a folder may include from its own floor and the floors below.
floors="platform core gui media music course users singing lessons app"

cd "$src"
find . -type f \( -name '*.h' -o -name '*.cpp' \) | sort | sed 's#^\./##' |
  xargs grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' /dev/null |
  awk -v floors="$floors" '
    BEGIN { n = split(floors, f, " "); for (i = 1; i <= n; ++i) rank[f[i]] = i }
    {
      file = $0; sub(/:.*/, "", file)
      line = $0; sub(/^[^:]*:/, "", line); sub(/:.*/, "", line)
      target = $0; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
      own = file; sub(/\/.*/, "", own)
      if (!(own in rank)) { printf "%s: not on any floor\n", file; bad = 1; next }
      if (target !~ /\//) next  # a file of the same folder
      to = target; sub(/\/.*/, "", to)
      if (!(to in rank)) { printf "%s:%s includes %s: not on any floor\n", file, line, target; bad = 1; next }
      if (rank[to] > rank[own]) {
        printf "%s:%s includes %s: %s stands above %s\n", file, line, target, to, own; bad = 1
      }
    }
    END { exit bad }'
