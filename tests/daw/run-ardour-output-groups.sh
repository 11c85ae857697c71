#!/usr/bin/env bash
# Debian's Ardour 7, headless, on copies of the built LV2 and VST3 bundles:
#   run-ardour-output-groups.sh LV2_BUNDLE VST3_BUNDLE
# In both formats Ardour must see the sixteen stereo outputs as sixteen pairs, which its
# "fan out" turns into sixteen stereo busses (not 32 mono ones). Exit status 0 when every
# check passed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lv2=$1 vst3=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/nsp-daw-groups.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$XDG_CONFIG_HOME/ardour7" "$work/lv2" "$work/vst3"
cp -a "$lv2" "$work/lv2/" && cp -a "$vst3" "$work/vst3/"
cat >"$XDG_CONFIG_HOME/ardour7/config" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Ardour><Config><Option name="plugin-path-vst3" value="$work/vst3"/></Config></Ardour>
XML
# Headless Ardour reads only the VST3 scanner's cache.
env LD_LIBRARY_PATH=/usr/lib/ardour7 timeout -k 10 120 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$work/vst3/$(basename "$vst3")" \
  >"$work/scan.log" 2>&1 || { echo "FAIL: VST3 scanner"; cat "$work/scan.log"; exit 1; }

failed=0
for type in LV2 VST3; do
  log="$work/$type.log"
  LV2_PATH="$work/lv2" timeout -k 10 240 ardour7-lua "$here/ardour-output-groups.lua" "$work/session-$type" "$type" "Demo - Velmora" >"$log" 2>&1
  grep '^CHECK ' "$log"
  if ! grep -q '^SCRIPT DONE$' "$log" || grep -q '^CHECK fail' "$log"; then
    failed=1
    grep -v '^CHECK ' "$log" | tail -n 10 | sed 's/^/    | /'
  fi
done
exit $failed
