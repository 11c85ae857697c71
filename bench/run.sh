#!/usr/bin/env bash
# Benchmarks nsp-render against FluidSynth on the General MIDI grand piano, imported with
# nsp-tool import-sf2, on three workloads: a pedalled piece, 128 notes re-struck every few
# seconds on two channels, and 256 held notes. One command:
#   bash bench/run.sh            (about ten minutes on two cores)
# Results go to build-bench/bench-out/summary.md; bench/RESULTS.md keeps a reviewed copy.
# Run it on a quiet machine: other heavy processes turn the numbers into noise (the load
# average before and after is part of the summary).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
out=$build/bench-out
font=/usr/share/sounds/sf2/FluidR3_GM.sf2
rounds=${NSP_BENCH_ROUNDS:-5}

# The project's packages and the ones only the benchmarks need.
bash "$root/scripts/install-deps.sh" fluidsynth time python3

cmake -S "$root/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNSP_BUILD_PLUGIN=OFF >/dev/null
cmake --build "$build" -j2 --target nsp-tool nsp-render nsp_micro_benchmarks
tool=$build/nsp/tools/core/nsp-tool
render=$build/nsp/tools/render/nsp-render

rm -rf "$out"
mkdir -p "$out/memory" "$out/streaming" "$out/wav" "$out/log"
python3 "$root/bench/make_midi.py" "$out/midi"

# One instrument per mode, with a voice for every note of the largest chord.
"$tool" import-sf2 "$font" --preset 0:0 --voices 256 --memory "$out/memory/Piano.nse" >/dev/null
"$tool" import-sf2 "$font" --preset 0:0 --voices 256 "$out/streaming/Piano.nse" >/dev/null

# FluidSynth: fast render to a file, reverb and chorus off, 4th-order interpolation (its
# default, set explicitly), enough polyphony for 256 stereo notes (two voices each), and
# only the samples of the presets in use loaded, as our importer loads only the piano.
echo "interp 4" > "$out/fluidsynth.cfg"
fluid() {
  echo "fluidsynth -ni -q -R 0 -C 0 -r 44100 -o synth.polyphony=1024 -o synth.dynamic-sample-loading=1 -f $out/fluidsynth.cfg -F $out/wav/fluidsynth-$1.wav $font $out/midi/$1.mid"
}
# FluidSynth rendering on both cores, for comparison with our two render threads.
fluid2() {
  echo "fluidsynth -ni -q -R 0 -C 0 -r 44100 -o synth.polyphony=1024 -o synth.dynamic-sample-loading=1 -o synth.cpu-cores=2 -f $out/fluidsynth.cfg -F $out/wav/fluidsynth2-$1.wav $font $out/midi/$1.mid"
}
# Offline our renders share the voices with a second thread on two cores; "1" keeps one.
ours() {
  echo "$render $out/$1/Piano.nse $out/midi/$2.mid $out/wav/$1-$2.wav"
}
ours1() {
  echo "$render $out/$1/Piano.nse $out/midi/$2.mid $out/wav/${1}1-$2.wav --threads 1"
}

songs=(empty piece restruck128 held256)
echo "Machine load before the runs: $(cut -d' ' -f1-3 /proc/loadavg)" | tee "$out/load.txt"

# Whole processes, each program in turn for several rounds: the medians.
for song in "${songs[@]}"; do
  python3 "$root/bench/interleaved.py" "$rounds" "$out/interleaved-$song.json" \
    memory "$(ours memory "$song")" streaming "$(ours streaming "$song")" \
    memory1 "$(ours1 memory "$song")" streaming1 "$(ours1 streaming "$song")" \
    fluidsynth "$(fluid "$song")" fluidsynth2 "$(fluid2 "$song")"
done

# Peak memory of one render each, and what our renders report (voices stolen, underruns).
for song in piece held256; do
  for mode in memory streaming; do
    /usr/bin/time -v $(ours $mode "$song") 2> "$out/time-$mode-$song.txt" > "$out/log/$mode-$song.txt"
  done
  /usr/bin/time -v $(fluid "$song") 2> "$out/time-fluidsynth-$song.txt" >/dev/null
done
$(ours memory restruck128) > "$out/log/memory-restruck128.txt"
$(ours streaming restruck128) > "$out/log/streaming-restruck128.txt"

# The streamed piano's 256 held notes played as a host plays them: blocks paced to the wall
# clock and the stream fills left to the streaming thread, in a host's large and small
# blocks. The summary lines count the halves reached before their fill and the blocks done
# after their deadline, and spread each block's render time over the block period.
for block in 512 64; do
  echo "Machine load before the run: $(cut -d' ' -f1-3 /proc/loadavg)" > "$out/realtime-held256-$block.txt"
  "$render" "$out/streaming/Piano.nse" "$out/midi/held256.mid" "$out/wav/realtime-held256-$block.wav" --realtime --block "$block" \
    --block-times "$out/block-times-held256-$block.csv" | tee -a "$out/realtime-held256-$block.txt"
done
echo "Machine load after the runs: $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$out/load.txt"

NSP_BENCH_INSTRUMENT=$out/memory/Piano.nse "$build/nsp_micro_benchmarks" --benchmark_min_time=0.3 \
  --benchmark_out="$out/micro.json" --benchmark_out_format=json

python3 "$root/bench/summarize.py" "$out" | tee "$out/summary.md"
