#!/usr/bin/env python3
"""Turns the output folder of bench/workloads.sh into Markdown tables on standard output."""
import filecmp
import json
import math
import statistics
import sys
import wave
from pathlib import Path

out = Path(sys.argv[1])
SONGS = ("strings-restruck128", "kit-groove", "moving-piece", "sfz-restruck64")
TARGETS = {"memory": 0.3, "streaming": 0.5}


def level(path):
    """RMS and peak dBFS of a 16- or 24-bit WAV file, as text; '-' when there is none."""
    if not Path(path).exists():
        return "-"
    with wave.open(str(path)) as w:
        data, width = w.readframes(w.getnframes()), w.getsampwidth()
    full = float(1 << (8 * width - 1))
    values = [int.from_bytes(data[i:i + width], "little", signed=True) / full for i in range(0, len(data) - width + 1, width)]
    db = lambda x: f"{20 * math.log10(x):.1f}" if x > 0 else "-inf"
    return f"{db(math.sqrt(sum(v * v for v in values) / len(values)))} / {db(max(map(abs, values)))}"


def medians(song):
    runs = json.loads((out / f"interleaved-{song}.json").read_text())
    return {name: statistics.median(r["wall"]) for name, r in runs.items()}


print("| workload | lanes | memory s | streamed s | FluidSynth s | memory / FS | streamed / FS | streamed / memory |")
print("|---|---|---|---|---|---|---|---|")
for song in SONGS:
    wall = medians(song)
    fluid = wall.get("fluidsynth")
    for lanes in (8, 16):
        memory, streamed = wall[f"memory{lanes}"], wall[f"streaming{lanes}"]
        against = lambda ours: f"{ours / fluid:.2f}" if fluid else "-"
        print(f"| {song} | {lanes} | {memory:.3f} | {streamed:.3f} | {fluid:.3f} | {against(memory)} | {against(streamed)} | {streamed / memory:.2f} |"
              if fluid else f"| {song} | {lanes} | {memory:.3f} | {streamed:.3f} | - | - | - | {streamed / memory:.2f} |")

print()
print("| workload | our report (sixteen lanes, streamed) | ours: RMS / peak dBFS | FluidSynth's | 8 = 16 lanes, memory | 8 = 16 lanes, streamed | streamed = memory |")
print("|---|---|---|---|---|---|---|")
for song in SONGS:
    report = (out / "log" / f"streaming-{song}.txt").read_text().strip().split(", ")[-3:]
    wav = lambda mode, lanes: out / "wav" / f"{mode}{lanes}-{song}.wav"
    same = lambda a, b: "yes" if filecmp.cmp(a, b, shallow=False) else "NO"
    print(f"| {song} | {', '.join(report)} | {level(wav('memory', 16))} | {level(out / 'wav' / f'fluidsynth-{song}.wav')} "
          f"| {same(wav('memory', 8), wav('memory', 16))} | {same(wav('streaming', 8), wav('streaming', 16))} | {same(wav('memory', 16), wav('streaming', 16))} |")

print()
print("\n".join((out / "load.txt").read_text().splitlines()))
