#!/usr/bin/env bash
# Builds Sonoptra and its data folder (nothing else: the tests and the
# benchmarks are scripts/test.sh's), installs the data into the
# application-data folder (never touching the learner's own files) and starts it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/build.sh" sonoptra

root=${SONOPTRA_APPDATA:-${XDG_DATA_HOME:-$HOME/.local/share}}
target="$root/Quarvelt/Sonoptra"
source_dir="$here/build/data/Quarvelt/Sonoptra"
# The folders made here hold the learner's names, scores and recordings:
# their owner's alone, as the program makes them.
(umask 077 && mkdir -p "$target/ResourceFiles")
# Copy the generated data, its folders too (some are empty until the program
# writes into them); ResourceFiles holds the learner's users, scores and
# recordings and is left alone, and the builder's stamps stay behind.
listed() {
  (cd "$source_dir" && find . \( -path ./ResourceFiles -o -path ./.datagen-stamps \) -prune -o "$@" -print0)
}
listed -type d | while IFS= read -r -d '' d; do mkdir -p "$target/$d"; done
listed -type f | while IFS= read -r -d '' f; do
  if [ ! -e "$target/$f" ] || ! cmp -s "$source_dir/$f" "$target/$f"; then
    cp "$source_dir/$f" "$target/$f"
  fi
done
exec "$here/build/sonoptra" "$@"
