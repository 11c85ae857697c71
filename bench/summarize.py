#!/usr/bin/env python3
"""Turns the output folder of bench/run.sh into Markdown tables on standard output."""
import array
import json
import math
import re
import statistics
import struct
import sys
from pathlib import Path

out = Path(sys.argv[1])
SONGS = ("piece", "restruck128", "held256")
# memory and streaming render offline on two threads; memory1 and streaming1 on one.
# fluidsynth2 is FluidSynth with synth.cpu-cores=2, for comparison: the targets are taken
# against its default, one core.
TOOLS = ("memory", "streaming", "memory1", "streaming1", "fluidsynth", "fluidsynth2")
# Notes struck together; FluidSynth plays each stereo note as two voices, our engine as one.
NOTES = {"piece": None, "restruck128": 128, "held256": 256}
TARGETS = {"memory": 0.3, "streaming": 0.5}


def wave_level(path):
    """(seconds, RMS dBFS, peak dBFS) of a 16- or 24-bit PCM WAV file; None if unreadable."""
    try:
        data = Path(path).read_bytes()
    except OSError:
        return None
    at, rate, block, bits = 12, None, None, None
    while at + 8 <= len(data):
        chunk, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if chunk == b"fmt ":
            rate, = struct.unpack("<I", data[at + 12:at + 16])
            block, bits = struct.unpack("<HH", data[at + 20:at + 24])
        elif chunk == b"data" and rate and bits in (16, 24):
            body = data[at + 8:at + 8 + size]
            if bits == 16:
                values, full = array.array("h", body[:len(body) // 2 * 2]), 32768.0
            else:
                # Each 3-byte value in the top of a 32-bit one: its value times 256.
                count = len(body) // 3
                widened = bytearray(4 * count)
                for byte in range(3):
                    widened[byte + 1::4] = body[byte:3 * count:3]
                values, full = array.array("i", widened), 2147483648.0
            if not values:
                return None
            rms = math.sqrt(sum(float(v) * v for v in values) / len(values)) / full
            peak = max(abs(min(values)), max(values)) / full
            db = lambda x: 20 * math.log10(x) if x > 0 else float("-inf")
            return len(body) / block / rate, db(rms), db(peak)
        at += 8 + size + (size & 1)
    return None


def medians(song):
    path = out / f"interleaved-{song}.json"
    if not path.exists():
        return {}
    runs = json.loads(path.read_text())
    return {tool: (statistics.median(r["wall"]), statistics.median(r["cpu"]), len(r["wall"])) for tool, r in runs.items()}


def whole_processes():
    """Targets 1 and 2: whole-process medians, start-up included, and their ratios."""
    empty = medians("empty")
    print("| Song | Tool | Median wall (s) | Median CPU (s) | Rounds | Wall / FluidSynth's | CPU / FluidSynth's "
          "| Net of start-up, wall / FluidSynth's | Wall / FluidSynth's on two cores | Target (wall) |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for song in ("empty",) + SONGS:
        times = medians(song)
        fluid, fluid2 = times.get("fluidsynth"), times.get("fluidsynth2")
        for tool in TOOLS:
            if tool not in times:
                continue
            wall, cpu, rounds = times[tool]
            cells = ["", "", "", "", ""]
            if song != "empty" and fluid and not tool.startswith("fluidsynth"):
                ratio = wall / fluid[0]
                net = (wall - empty[tool][0]) / (fluid[0] - empty["fluidsynth"][0]) if tool in empty and "fluidsynth" in empty else None
                target = TARGETS.get(tool)
                cells = [f"{ratio:.2f}", f"{cpu / fluid[1]:.2f}", f"{net:.2f}" if net is not None else "",
                         f"{wall / fluid2[0]:.2f}" if fluid2 else "",
                         f"≤ {target}: {'met' if ratio <= target else 'not met'}" if target else ""]
            print(f"| {song} | {tool} | {wall:.3f} | {cpu:.3f} | {rounds} | " + " | ".join(cells) + " |")


def reported(tool, song, what):
    """A count from the summary line nsp-render printed for the render."""
    path = out / "log" / f"{tool}-{song}.txt"
    found = re.search(rf"(\d+) {what}", path.read_text()) if path.exists() else None
    return found.group(1) if found else ""


def outputs():
    """The rendered files: the same music, at comparable levels, with nothing stolen."""
    print("| Song | Tool | Length (s) | RMS (dBFS) | Peak (dBFS) | Voices per note | Voices of the largest chord | Voices stolen |")
    print("|---|---|---|---|---|---|---|---|")
    for song in SONGS:
        for tool in TOOLS:
            level = wave_level(out / "wav" / f"{tool}-{song}.wav")
            if level is None:
                continue
            seconds, rms, peak = level
            per_note = 2 if tool.startswith("fluidsynth") else 1
            chord_voices = str(NOTES[song] * per_note) if NOTES[song] else ""
            stolen = reported(tool, song, "voices stolen") if not tool.startswith("fluidsynth") else ""
            print(f"| {song} | {tool} | {seconds:.1f} | {rms:.1f} | {peak:.1f} | {per_note} | {chord_voices} | {stolen} |")


def memory():
    """Target 3: peak resident memory of one render each."""
    def peak(tool, song):
        path = out / f"time-{tool}-{song}.txt"
        found = re.search(r"Maximum resident set size \(kbytes\): (\d+)", path.read_text()) if path.exists() else None
        return int(found.group(1)) / 1024 if found else None

    print("| Song | Memory (MiB) | Streaming (MiB) | FluidSynth (MiB) | Streaming / FluidSynth's | Streaming ≤ memory |")
    print("|---|---|---|---|---|---|")
    for song in ("piece", "held256"):
        mem, streamed, fluid = peak("memory", song), peak("streaming", song), peak("fluidsynth", song)
        if None in (mem, streamed, fluid):
            continue
        print(f"| {song} | {mem:.1f} | {streamed:.1f} | {fluid:.1f} | {streamed / fluid:.2f} (target ≤ 0.33) "
              f"| {'yes' if streamed <= mem else 'no'} |")


def realtime():
    """Target 4: each block's render time, as a fraction of the block period, with the stream
    underruns and late blocks of the renders paced to the wall clock."""
    print("| Song | Block (frames) | Period (ms) | Blocks | Median | 99th percentile | 99.9th percentile | Maximum "
          "| Late blocks | Stream underruns | Load before |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for block in (512, 64):
        path = out / f"realtime-held256-{block}.txt"
        text = path.read_text() if path.exists() else ""
        found = re.search(r"block render times: (\d+) blocks of \d+ frames \(period ([0-9.]+) ms\), as fractions of the "
                          r"period: median ([0-9.]+), 99th percentile ([0-9.]+), 99.9th percentile ([0-9.]+), "
                          r"maximum ([0-9.]+); (\d+) late blocks, (\d+) stream underruns", text)
        if not found:
            continue
        load = re.search(r"load before the run: (\S+)", text)
        blocks, period, median, p99, p999, maximum, late, underruns = found.groups()
        print(f"| held256 | {block} | {period} | {blocks} | {median} | {p99} | {p999} | {maximum} | {late} | {underruns} "
              f"| {load.group(1) if load else ''} |")


def micro():
    path = out / "micro.json"
    if not path.exists():
        return
    data = json.loads(path.read_text())
    print("| Benchmark | Result |")
    print("|---|---|")
    for b in data["benchmarks"]:
        label = f" ({b['label']})" if b.get("label") else ""
        if "items_per_second" in b:
            print(f"| {b['name']}{label} | {1e9 / b['items_per_second']:.1f} ns per item |")
        else:
            print(f"| {b['name']}{label} | {b['real_time']:.1f} {b['time_unit']} |")


print("## Whole processes, taken in turn (medians)\n")
whole_processes()
print("\n## What was rendered\n")
outputs()
print("\n## Peak memory\n")
memory()
print("\n## Real time, streamed: block render times (fractions of the block period; blocks paced to the wall clock)\n")
realtime()
print("\n## Micro-benchmarks\n")
micro()
print()
print((out / "load.txt").read_text() if (out / "load.txt").exists() else "")
