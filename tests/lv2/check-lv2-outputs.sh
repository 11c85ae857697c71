#!/usr/bin/env bash
# Usage: check-lv2-outputs.sh PATH/NSPWin.lv2 URI
# Asks Debian's lv2info what an LV2 host sees of the built bundle: the plug-in is
# listed, with 32 audio outputs in 16 stereo port groups and one MIDI input.
set -euo pipefail
lv2_dir=$(dirname "$(realpath "$1")")   # the folder that holds the .lv2 bundle
uri=$2

info=$(LV2_PATH="$lv2_dir" lv2info "$uri")
fail() { echo "FAIL: $*"; echo "$info"; exit 1; }

grep -q "Name: *Demo - Velmora" <<<"$info" || fail "plug-in name"
# Count ports by kind; lv2info lists a port's types in either order.
count_ports() {   # type direction
  awk -v type="$1" -v dir="$2" '
    function close_port() { if (t && d) n++; t = 0; d = 0 }
    /^\tPort [0-9]+:/ { close_port(); inport = 1; next }
    inport && index($0, type) { t = 1 }
    inport && index($0, dir) { d = 1 }
    END { close_port(); print n + 0 }' <<<"$info"
}
audio_outputs=$(count_ports "lv2core#AudioPort" "lv2core#OutputPort")
[ "$audio_outputs" -eq 32 ] || fail "expected 32 audio outputs, found $audio_outputs"
audio_inputs=$(count_ports "lv2core#AudioPort" "lv2core#InputPort")
[ "$audio_inputs" -eq 0 ] || fail "expected no audio inputs, found $audio_inputs"
event_inputs=$(count_ports "atom#AtomPort" "lv2core#InputPort")
[ "$event_inputs" -eq 1 ] || fail "expected one event input for MIDI, found $event_inputs"
groups=$(grep -o 'output_group_[0-9]*' <<<"$info" | sort -u | wc -l)
[ "$groups" -eq 16 ] || fail "expected 16 output groups, found $groups"
lefts=$(grep -c 'port-groups#left' <<<"$info")
rights=$(grep -c 'port-groups#right' <<<"$info")
[ "$lefts" -eq 16 ] && [ "$rights" -eq 16 ] || fail "expected 16 left and 16 right ports, found $lefts and $rights"
echo "lv2info lists $uri with 32 audio outputs in 16 stereo groups"
