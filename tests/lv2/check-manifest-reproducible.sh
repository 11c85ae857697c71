#!/usr/bin/env bash
# Usage: check-manifest-reproducible.sh PATH/NSPWin.lv2 MANIFEST_WRITER JUCE_HELPER PLANT_HOME WRITE_DAW_INSTRUMENT
# Writes the LV2 bundle's manifest again, as the build does (MANIFEST_WRITER), for two users
# with different settings files and instruments, and requires both to equal the built
# bundle's. JUCE's helper run directly in the first user's home must list that user's
# instrument as a preset: otherwise the planted homes would prove nothing.
set -euo pipefail
built=$(realpath "$1") writer=$2 helper=$3 plant=$4 instrument_writer=$5
work=$(mktemp -d "${TMPDIR:-/tmp}/nsp-lv2-manifest.XXXXXX")
trap 'rm -rf "$work"' EXIT
library=$(basename "$(ls "$built"/*.so)")

# The turtle files written for the bundle's module in a copy of the bundle, by COMMAND run
# in the user's home HOME_FOLDER.
manifest_for() {   # name home_folder command...
  local name=$1 home=$2; shift 2
  mkdir -p "$work/$name/NSPWin.lv2"
  cp "$built/$library" "$work/$name/NSPWin.lv2/"
  (cd "$work/$name" && HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    "$@" "$work/$name/NSPWin.lv2/$library" >/dev/null)
  rm "$work/$name/NSPWin.lv2/$library"
}

"$plant" "$work/first-home" "$instrument_writer"
"$plant" "$work/second-home" "$instrument_writer"
"$instrument_writer" "$work/second-home/Instruments" good "Another"

manifest_for first "$work/first-home" "$writer"
manifest_for second "$work/second-home" "$writer"
manifest_for unguarded "$work/first-home" "$helper"

grep -rq "DAW Test" "$work/unguarded/NSPWin.lv2" \
  || { echo "FAIL: the planted instrument is not a preset even without a fresh home"; exit 1; }
mkdir -p "$work/built"
cp -r "$built" "$work/built/" && rm "$work/built/NSPWin.lv2/$library"
for name in first second; do
  diff -r "$work/built/NSPWin.lv2" "$work/$name/NSPWin.lv2" \
    || { echo "FAIL: the manifest written in the $name user's home differs from the built bundle's"; exit 1; }
done
echo "the manifest is the same for both users and lists no preset of theirs"
