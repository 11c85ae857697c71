#!/usr/bin/env bash
# Usage: install-user.sh [BUILD_FOLDER]
# Installs the built plug-ins, the Standalone and the tools for the current user alone, no
# root needed: VST3 into ~/.vst3, LV2 into ~/.lv2, programs into ~/.local/bin, the menu
# entry and icon into ~/.local/share (XDG_DATA_HOME), and makes the user's instruments
# folder. BUILD_FOLDER defaults to out/release (bash scripts/run-demo.sh or
# scripts/test.sh builds it).
set -euo pipefail
build=${1:-"$(dirname "$0")/../out/release"}
[ -f "$build/CMakeCache.txt" ] || { echo "install-user.sh: no build in $build (build it first)" >&2; exit 1; }
data_home=${XDG_DATA_HOME:-"$HOME/.local/share"}
case $data_home in /*) ;; *) data_home="$HOME/.local/share" ;; esac

stage=$(mktemp -d "${TMPDIR:-/tmp}/nsp-install.XXXXXX")
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage" >/dev/null

mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.local/bin" "$data_home"
for bundle in "$stage"/lib/vst3/* "$stage"/lib/lv2/*; do
  target="$HOME/.$(basename "$(dirname "$bundle")")/$(basename "$bundle")"
  rm -rf "$target"
  cp -r "$bundle" "$target"
  echo "installed $target"
done
cp "$stage"/bin/* "$HOME/.local/bin/"
cp -r "$stage"/share/. "$data_home/"
instruments="$data_home/Qarsten Instrument Sounds/Demo - Velmora/Instruments"
mkdir -p "$instruments"
echo "installed $(cd "$stage/bin" && echo *) into $HOME/.local/bin"
echo "put instruments (*.nse with their samples) into: $instruments"
