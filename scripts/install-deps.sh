#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and renders with.
# Idempotent: apt-get runs only when a package is missing. Packages given as arguments are
# installed as well (bench/run.sh adds the ones only the benchmarks need).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  juce-modules-source juce-tools
  zlib1g-dev libpng-dev libjpeg-dev fonts-dejavu-core libsndfile1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format-14 clang-tidy-14 libvorbis-dev
  xvfb xauth lilv-utils liblilv-dev lv2-dev sordi dpkg-dev libx11-dev libxtst-dev
  libjack-jackd2-dev jackd2
  fluid-soundfont-gm fluidsynth musescore-general-soundfont-small timgm6mb-soundfont
  ardour
  openbox xdotool x11-utils x11-apps netpbm
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
