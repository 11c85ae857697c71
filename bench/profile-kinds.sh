#!/usr/bin/env bash
# Counts with callgrind the instructions one sounding voice costs per output sample, for
# each kind of voice: two-channel in memory (the piano), one-channel in memory (the strings,
# two one-channel voices a note), streamed from disk (the piano, and the strings' one-channel
# voices) and with its pitch
# moving (the piano in memory under a pitch wheel that never rests). Each is the difference
# between 64 and 16 notes held for 5 s (bench/make_midi.py, bench/make_workloads.py), over
# the 48 notes' voices x 5 s x 44100 samples: loading, the song, the master section and the
# file writing drop out. One render thread. Valgrind passes AVX2 on but not AVX-512: the
# counts are of the eight-sample lanes (NSP_VOICE_LANES=4 measures four).
#   bash bench/profile-kinds.sh BUILD     (BUILD: a Release tree, or a bench tree with nsp/)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
[ -d "$build/nsp/tools" ] && build=$build/nsp
out=${NSP_PROFILE_OUT:-/tmp/nsp-profile-kinds}
font=/usr/share/sounds/sf2/FluidR3_GM.sf2
tool=$build/tools/core/nsp-tool
render=$build/tools/render/nsp-render

bash "$root/scripts/install-deps.sh" valgrind python3

rm -rf "$out"
mkdir -p "$out"
python3 "$root/bench/make_midi.py" "$out/midi"
python3 "$root/bench/make_workloads.py" "$out/midi"
"$tool" import-sf2 "$font" --preset 0:0 --voices 128 --memory "$out/piano-memory.nse" >/dev/null
"$tool" import-sf2 "$font" --preset 0:0 --voices 128 "$out/piano-streamed.nse" >/dev/null
"$tool" import-sf2 "$font" --preset 0:48 --voices 256 --memory "$out/strings-memory.nse" >/dev/null
"$tool" import-sf2 "$font" --preset 0:48 --voices 256 "$out/strings-streamed.nse" >/dev/null

instructions() {   # instrument song -> total instructions of its render
  valgrind --tool=callgrind --callgrind-out-file="$out/$1-$2.callgrind" \
    "$render" "$out/$1.nse" "$out/midi/$2.mid" "$out/$1-$2.wav" --threads 1 >/dev/null 2>&1
  callgrind_annotate "$out/$1-$2.callgrind" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }'
}

voiceSamples=$((48 * 5 * 44100))
printf "| voice kind | instructions per voice and sample |\n|---|---|\n"
# kind, instrument, songs (16 and 64 notes), voices per note
for kind in "two-channel memory|piano-memory|chords16|chords64|1" \
            "one-channel memory|strings-memory|chords16-strings|chords64-strings|2" \
            "streamed|piano-streamed|chords16|chords64|1" \
            "one-channel streamed|strings-streamed|chords16-strings|chords64-strings|2" \
            "moving pitch (memory)|piano-memory|chords16-moving|chords64-moving|1"; do
  IFS='|' read -r name instrument few many perNote <<< "$kind"
  a=$(instructions "$instrument" "$few")
  b=$(instructions "$instrument" "$many")
  awk -v k="$name" -v a="$a" -v b="$b" -v n="$voiceSamples" -v v="$perNote" 'BEGIN { printf "| %s | %.1f |\n", k, (b - a) / n / v }'
done
