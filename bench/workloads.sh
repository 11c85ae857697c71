#!/usr/bin/env bash
# Benchmarks nsp-render on material beside the piano (bench/make_workloads.py): FluidR3's
# strings (one-channel pairs) and standard kit against FluidSynth, the piano with pitch bend
# and mod-wheel vibrato against FluidSynth, and a generated SFZ library (memory against
# streamed only: FluidSynth does not play SFZ). Each of ours at eight and at sixteen lanes
# (NSP_VOICE_LANES), on one render thread, as FluidSynth renders on one; every program in
# turn, round after round, on the two cores given (default 0,1):
#   bash bench/workloads.sh [BUILD]     BUILD: a bench or project build to reuse (else built)
# Results go to build-bench/bench-workloads/summary.md (NSP_BENCH_OUT overrides).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
out=${NSP_BENCH_OUT:-$root/build-bench/bench-workloads}
font=/usr/share/sounds/sf2/FluidR3_GM.sf2
rounds=${NSP_BENCH_ROUNDS:-3}
cores=${NSP_BENCH_CORES:-0,1}

if [ $# -eq 0 ]; then
  bash "$root/scripts/install-deps.sh" fluidsynth time python3
  cmake -S "$root/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNSP_BUILD_PLUGIN=OFF >/dev/null
  cmake --build "$build" -j2 --target nsp-tool nsp-render
fi
tools=$build/nsp/tools
[ -d "$tools" ] || tools=$build/tools   # a project build rather than a bench build
tool=$tools/core/nsp-tool
render=$tools/render/nsp-render

rm -rf "$out"
mkdir -p "$out/memory" "$out/streaming" "$out/wav" "$out/log"
python3 "$root/bench/make_workloads.py" "$out/midi"

# Voices for every note sounding at once, releases included, so that nothing is stolen:
# 128 string notes are 256 one-channel voices, each stroke's releasing under the next.
for mode in memory streaming; do
  flag=$([ $mode = memory ] && echo --memory || true)
  "$tool" import-sf2 "$font" --preset 0:48 --voices 512 $flag "$out/$mode/Strings.nse" >/dev/null
  "$tool" import-sf2 "$font" --preset 128:0 --voices 256 $flag "$out/$mode/Kit.nse" >/dev/null
  "$tool" import-sf2 "$font" --preset 0:0 --voices 256 $flag "$out/$mode/Piano.nse" >/dev/null
  "$tool" import-sfz "$out/midi/sfz/Layers.sfz" --voices 256 $flag "$out/$mode/Layers.nse" >/dev/null
done

# FluidSynth as bench/run.sh runs it: reverb and chorus off, 4th-order interpolation,
# polyphony for every voice, only the presets in use loaded.
echo "interp 4" > "$out/fluidsynth.cfg"
fluid() {
  echo "taskset -c $cores fluidsynth -ni -q -R 0 -C 0 -r 44100 -o synth.polyphony=1024 -o synth.dynamic-sample-loading=1 -f $out/fluidsynth.cfg -F $out/wav/fluidsynth-$1.wav $font $out/midi/$1.mid"
}
ours() {   # mode instrument song lanes
  echo "env NSP_VOICE_LANES=$4 taskset -c $cores $render $out/$1/$2.nse $out/midi/$3.mid $out/wav/$1$4-$3.wav --threads 1"
}

workloads=("Strings strings-restruck128" "Kit kit-groove" "Piano moving-piece" "Layers sfz-restruck64")
echo "Machine load before the runs: $(cut -d' ' -f1-3 /proc/loadavg)" | tee "$out/load.txt"
for workload in "${workloads[@]}"; do
  read -r instrument song <<< "$workload"
  commands=()
  for lanes in 8 16; do
    commands+=(memory$lanes "$(ours memory "$instrument" "$song" $lanes)" streaming$lanes "$(ours streaming "$instrument" "$song" $lanes)")
  done
  [ "$instrument" = Layers ] || commands+=(fluidsynth "$(fluid "$song")")
  python3 "$root/bench/interleaved.py" "$rounds" "$out/interleaved-$song.json" "${commands[@]}"
  # What our renders report (voices stolen, underruns, peak level).
  for mode in memory streaming; do
    $(ours $mode "$instrument" "$song" 16) > "$out/log/$mode-$song.txt"
  done
done
echo "Machine load after the runs: $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$out/load.txt"

python3 "$root/bench/summarize_workloads.py" "$out" | tee "$out/summary.md"
