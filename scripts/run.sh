#!/usr/bin/env bash
# Builds Sonoptra and its data folder, installs the data into the
# application-data folder (never touching the learner's own files) and starts it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/build.sh"

root=${SONOPTRA_APPDATA:-${XDG_DATA_HOME:-$HOME/.local/share}}
target="$root/Quarvelt/Sonoptra"
source_dir="$here/build/data/Quarvelt/Sonoptra"
mkdir -p "$target/ResourceFiles"
# Copy the generated data; ResourceFiles holds the learner's users, scores
# and recordings and is left alone.
(cd "$source_dir" && find . -path ./ResourceFiles -prune -o -type f -print0) |
  while IFS= read -r -d '' f; do
    if [ ! -e "$target/$f" ] || ! cmp -s "$source_dir/$f" "$target/$f"; then
      mkdir -p "$(dirname "$target/$f")"
      cp "$source_dir/$f" "$target/$f"
    fi
  done
exec "$here/build/sonoptra" "$@"
