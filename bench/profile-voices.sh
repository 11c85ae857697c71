#!/usr/bin/env bash
# Counts the instructions one voice costs per output sample, in nsp-render (in memory,
# 4-point "High" interpolation) and in FluidSynth (4th-order interpolation, no reverb or
# chorus), with callgrind: instruction counts repeat on a loaded machine, wall times do not.
#   bash bench/profile-voices.sh [BUILD]     (BUILD: a Release tree with -g, default build-perf)
# Both programs render chords16.mid and chords64.mid of bench/make_midi.py: the same 5 s,
# 48 notes apart. The difference of the two counts leaves out loading, the song, the master
# section and the file writing, and is divided by 48 notes x 5 s x 44100 samples. A piano
# note is one stereo voice here and two mono voices in FluidSynth: the table gives both.
# The callgrind files stay in the output folder for callgrind_annotate. Our voices take
# eight samples at a time where the processor has AVX2 (valgrind passes it on; it does not
# pass on AVX-512, so the sixteen-sample code is not what it counts);
# NSP_VOICE_LANES=4 in the environment measures them four at a time.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-perf}
out=${NSP_PROFILE_OUT:-/tmp/nsp-profile-voices}
font=/usr/share/sounds/sf2/FluidR3_GM.sf2

# The project's packages and the ones only this measurement needs.
bash "$root/scripts/install-deps.sh" fluidsynth valgrind python3

mkdir -p "$out"
python3 "$root/bench/make_midi.py" "$out/midi"
"$build/tools/core/nsp-tool" import-sf2 "$font" --preset 0:0 --voices 64 --memory "$out/piano/Piano.nse" >/dev/null
echo "interp 4" > "$out/fluidsynth.cfg"

instructions() {   # callgrind file -> total instructions
  callgrind_annotate "$1" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }'
}

declare -A count
for song in chords16 chords64; do
  valgrind --tool=callgrind --callgrind-out-file="$out/ours-$song.callgrind" \
    "$build/tools/render/nsp-render" "$out/piano/Piano.nse" "$out/midi/$song.mid" "$out/ours-$song.wav" >/dev/null 2>&1
  valgrind --tool=callgrind --callgrind-out-file="$out/fluidsynth-$song.callgrind" \
    fluidsynth -ni -q -R 0 -C 0 -r 44100 -o synth.polyphony=1024 -o synth.dynamic-sample-loading=1 \
      -f "$out/fluidsynth.cfg" -F "$out/fluidsynth-$song.wav" "$font" "$out/midi/$song.mid" >/dev/null 2>&1
  count[ours-$song]=$(instructions "$out/ours-$song.callgrind")
  count[fluidsynth-$song]=$(instructions "$out/fluidsynth-$song.callgrind")
done

noteSamples=$((48 * 5 * 44100))
printf "%-12s %16s %16s %14s %14s\n" program chords16 chords64 "per note" "per voice"
for program in ours fluidsynth; do
  a=${count[$program-chords16]}
  b=${count[$program-chords64]}
  voicesPerNote=1
  [ "$program" = fluidsynth ] && voicesPerNote=2
  awk -v p="$program" -v a="$a" -v b="$b" -v n="$noteSamples" -v v="$voicesPerNote" \
    'BEGIN { printf "%-12s %16.0f %16.0f %14.1f %14.1f\n", p, a, b, (b - a) / n, (b - a) / n / v }'
done
