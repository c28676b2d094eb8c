#!/usr/bin/env bash
# Installs the Debian packages Sonoptra needs to build, run and test.
# Does nothing when all of them are present.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev libgl1-mesa-dri libx11-dev libxcomposite-dev
  libopenal-dev libalut-dev libvorbis-dev libogg-dev zlib1g-dev
  libfluidsynth-dev libglib2.0-dev fluid-soundfont-gm libsodium-dev
  libcairo2-dev lilypond-fonts fonts-dejavu-core espeak-ng
  festival festvox-kallpc16k festvox-us-slt-hts pocketsphinx pocketsphinx-en-us
  xvfb xauth xdotool pulseaudio pulseaudio-utils sox libsox-fmt-base
  libgtest-dev libgmock-dev libbenchmark-dev
  abcmidi midicsv
  # only bench/pitch links aubio (its detectors run beside the program's)
  libaubio-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
# sudo drops the caller's environment, so apt is given its frontend on the
# command line: a question from a package's configuration must not stop the run.
as_root=(env DEBIAN_FRONTEND=noninteractive)
[ "$(id -u)" -ne 0 ] && as_root=(sudo "${as_root[@]}")
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
