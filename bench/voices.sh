#!/usr/bin/env bash
# What the engine's most voices cost when every one of them sounds: the General MIDI
# strings (two mono voices a note) imported with the most voices, 256 notes held (the
# benchmark's held256.mid), rendered by one thread as a host renders: block render times
# offline at 64 and 512 frames, streamed and in memory, and paced at real-time priority at
# 64 frames; the peak memory of each render beside one of a single note. One command:
#   bash bench/voices.sh [BUILD]   (about two minutes; results in build-bench/voices-out/)
# BUILD: a Release build folder of the project whose tools to take instead of building
# build-bench.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build-bench/voices-out
font=/usr/share/sounds/sf2/FluidR3_GM.sf2

bash "$root/scripts/install-deps.sh" fluid-soundfont-gm time python3
if [ $# -gt 0 ]; then
  tools=$1
else
  cmake -S "$root/bench" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNSP_BUILD_PLUGIN=OFF >/dev/null
  cmake --build "$root/build-bench" -j2 --target nsp-tool nsp-render
  tools=$root/build-bench/nsp
fi
tool=$tools/tools/core/nsp-tool
render=$tools/tools/render/nsp-render
# The most voices the engine plays, as nsp-tool --help states it.
most=$("$tool" --help | sed -n 's/^--voices N: .* 1 to \([0-9]*\) .*/\1/p')

rm -rf "$out"
mkdir -p "$out"
python3 "$root/bench/make_midi.py" "$out/midi" >/dev/null
"$tool" import-sf2 "$font" --preset 0:48 --voices "$most" "$out/Streamed.nse" >/dev/null
"$tool" import-sf2 "$font" --preset 0:48 --voices "$most" --memory "$out/Memory.nse" >/dev/null

echo "$most voices; machine load before: $(cut -d' ' -f1-3 /proc/loadavg)" | tee "$out/summary.txt"
for mode in Streamed Memory; do
  for block in 64 512; do
    echo "$mode, $block frames:" | tee -a "$out/summary.txt"
    /usr/bin/time -f "peak memory %M KiB" "$render" "$out/$mode.nse" "$out/midi/held256.mid" "$out/$mode-$block.wav" \
      --threads 1 --block "$block" --block-times "$out/$mode-$block.csv" 2>&1 | grep -E 'stolen|block render|peak memory' | tee -a "$out/summary.txt"
  done
done
echo "Streamed, one note:" | tee -a "$out/summary.txt"
/usr/bin/time -f "peak memory %M KiB" "$render" "$out/Streamed.nse" "$out/midi/empty.mid" "$out/one.wav" --threads 1 2>&1 \
  | grep 'peak memory' | tee -a "$out/summary.txt"
echo "Streamed, 64 frames, real time:" | tee -a "$out/summary.txt"
"$render" "$out/Streamed.nse" "$out/midi/held256.mid" "$out/realtime.wav" --realtime --block 64 | tee -a "$out/summary.txt"
echo "machine load after: $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$out/summary.txt"
