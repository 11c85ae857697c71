#!/usr/bin/env bash
# Benchmarks nsp-render against FluidSynth on the General MIDI grand piano, imported with
# nsp-tool import-sf2, plays its largest chords streamed in real time, and runs the
# engine's micro-benchmarks. One command:
#   bash bench/run.sh            (about five minutes on two cores)
# Results go to build-bench/bench-out/summary.md; bench/RESULTS.md keeps a reviewed copy.
# Run it on a quiet machine: other heavy processes turn the numbers into noise.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
out=$build/bench-out
font=/usr/share/sounds/sf2/FluidR3_GM.sf2
runs=${NSP_BENCH_RUNS:-3}

# The project's packages and the ones only the benchmarks need.
bash "$root/scripts/install-deps.sh" fluidsynth hyperfine time python3

cmake -S "$root/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNSP_BUILD_PLUGIN=OFF >/dev/null
cmake --build "$build" -j2 --target nsp-tool nsp-render nsp_micro_benchmarks
tool=$build/nsp/tools/core/nsp-tool
render=$build/nsp/tools/render/nsp-render

rm -rf "$out"
mkdir -p "$out/memory" "$out/memory64" "$out/streaming" "$out/wav"
python3 "$root/bench/make_midi.py" "$out/midi"

# One instrument per mode, with a voice for every note of the largest chord; the piece,
# which needs far fewer, is also played by an instrument of 64 voices to show what the
# size of the voice pool costs.
"$tool" import-sf2 "$font" --preset 0:0 --voices 256 --memory "$out/memory/Piano.nse" >/dev/null
"$tool" import-sf2 "$font" --preset 0:0 --voices 64 --memory "$out/memory64/Piano.nse" >/dev/null
"$tool" import-sf2 "$font" --preset 0:0 --voices 256 "$out/streaming/Piano.nse" >/dev/null

# FluidSynth: fast render to a file, reverb and chorus off, its default 4th-order
# interpolation, enough polyphony for 256 stereo notes (two voices each), and only the
# samples of the presets in use loaded, as our importer loads only the piano.
fluid() {
  echo "fluidsynth -ni -q -R 0 -C 0 -r 44100 -o synth.polyphony=1024 -o synth.dynamic-sample-loading=1 -F $out/wav/fluidsynth-$1.wav $font $out/midi/$1.mid"
}
ours() {
  echo "$render $out/$1/Piano.nse $out/midi/$2.mid $out/wav/$1-$2.wav"
}

songs=(empty chords16 chords64 chords128 chords256 piece)
echo "Machine load before the runs: $(cut -d' ' -f1-3 /proc/loadavg)" | tee "$out/load.txt"
for song in "${songs[@]}"; do
  fewer=()
  case $song in empty|chords16|chords64|piece) fewer=(-n memory64 "$(ours memory64 "$song")") ;; esac
  hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$out/$song.json" \
    -n memory "$(ours memory "$song")" "${fewer[@]}" \
    -n streaming "$(ours streaming "$song")" \
    -n fluidsynth "$(fluid "$song")"
done
echo "Machine load after the runs: $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$out/load.txt"

# Peak memory of one render each.
for song in chords256 piece; do
  /usr/bin/time -v $(ours memory "$song") 2> "$out/time-memory-$song.txt" >/dev/null
  /usr/bin/time -v $(ours streaming "$song") 2> "$out/time-streaming-$song.txt" >/dev/null
  /usr/bin/time -v $(fluid "$song") 2> "$out/time-fluidsynth-$song.txt" >/dev/null
done

# The streamed piano's largest chords played as a host plays them: blocks paced to the wall
# clock and the stream fills left to the streaming thread, in a host's large and small
# blocks. The summary lines count the halves reached before their fill and the blocks done
# after their deadline, and spread each block's render time over the block period.
for run in chords128:512 chords256:512 chords256:64; do
  song=${run%:*} block=${run#*:}
  echo "Machine load before the run: $(cut -d' ' -f1-3 /proc/loadavg)" > "$out/realtime-$song-$block.txt"
  "$render" "$out/streaming/Piano.nse" "$out/midi/$song.mid" "$out/wav/realtime-$song-$block.wav" --realtime --block "$block" \
    --block-times "$out/block-times-$song-$block.csv" | tee -a "$out/realtime-$song-$block.txt"
done

# The piece and the largest chords once more, each program in turn for several rounds, with
# the one-note song for the start-up: the medians give the time per voice net of loading.
for song in empty chords256 piece; do
  python3 "$root/bench/interleaved.py" "${NSP_BENCH_ROUNDS:-7}" "$out/interleaved-$song.json" \
    memory "$(ours memory "$song")" streaming "$(ours streaming "$song")" fluidsynth "$(fluid "$song")"
done

NSP_BENCH_INSTRUMENT=$out/memory/Piano.nse "$build/nsp_micro_benchmarks" --benchmark_min_time=0.3 \
  --benchmark_out="$out/micro.json" --benchmark_out_format=json

python3 "$root/bench/summarize.py" "$out" | tee "$out/summary.md"
