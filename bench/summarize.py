#!/usr/bin/env python3
"""Turns the output folder of bench/run.sh into Markdown tables on standard output."""
import json
import re
import statistics
import struct
import sys
from pathlib import Path

out = Path(sys.argv[1])
NOTES = {"chords16": 16, "chords64": 64, "chords128": 128, "chords256": 256, "piece": None}
TOOLS = ("memory", "memory64", "streaming", "fluidsynth")


def wav_seconds(path):
    """Length of a WAV file in seconds from its format and data chunks; None if unreadable."""
    try:
        data = Path(path).read_bytes()
    except OSError:
        return None
    at, rate, block = 12, None, None
    while at + 8 <= len(data):
        chunk, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if chunk == b"fmt ":
            rate = struct.unpack("<I", data[at + 12:at + 16])[0]
            block = struct.unpack("<H", data[at + 20:at + 22])[0]
        elif chunk == b"data" and rate and block:
            return min(size, len(data) - at - 8) / block / rate
        at += 8 + size + (size & 1)
    return None


def timings(song):
    """Mean wall and CPU seconds per tool, or nothing for a tool whose runs failed."""
    path = out / f"{song}.json"
    if not path.exists():
        return {}
    results = json.loads(path.read_text())["results"]
    return {r["command"]: (r["mean"], r["user"] + r["system"]) for r in results
            if not any(r.get("exit_codes", [0]))}


def wav_of(tool, song):
    return wav_seconds(out / "wav" / f"{tool}-{song}.wav")


def renders():
    empty = timings("empty")
    print("| Song | Song (s) | Tool | Wall (s) | CPU (s) | Net of start-up (s) | x real time | Voices x real time | Time / FluidSynth's, wall (net) |")
    print("|---|---|---|---|---|---|---|---|---|")
    for song, notes in NOTES.items():
        times = timings(song)
        fluid = times.get("fluidsynth")
        for tool in TOOLS:
            if tool not in times:
                continue
            wall, cpu = times[tool]
            # The song's own length: FluidSynth renders two seconds of silence after it.
            audio = wav_of("memory", song) or 0.0
            net = wall - empty.get(tool, (0, 0))[0]
            realtime = audio / net if net > 0 else 0.0
            # FluidSynth plays each stereo note as two voices; our engine as one.
            voices = f"{notes * (2 if tool == 'fluidsynth' else 1) * realtime:.0f}" if notes else ""
            ratio = ""
            if fluid and tool != "fluidsynth" and "fluidsynth" in empty:
                ratio = f"{wall / fluid[0]:.2f} (net {net / (fluid[0] - empty['fluidsynth'][0]):.2f})"
            print(f"| {song} | {audio:.1f} | {tool} | {wall:.3f} | {cpu:.3f} | {net:.3f} | {realtime:.1f} | {voices} | {ratio} |")
    print()
    print("Start-up (loading the instrument or font, a one-note song): "
          + ", ".join(f"{tool} {empty[tool][0]:.3f} s" for tool in TOOLS if tool in empty))


def memory():
    print("| Song | Tool | Peak resident memory (MiB) |")
    print("|---|---|---|")
    for song in ("chords256", "piece"):
        for tool in TOOLS:
            path = out / f"time-{tool}-{song}.txt"
            found = re.search(r"Maximum resident set size \(kbytes\): (\d+)", path.read_text()) if path.exists() else None
            if found:
                print(f"| {song} | {tool} | {int(found.group(1)) / 1024:.1f} |")


def realtime():
    """Each block's render time, as a fraction of the block period, with the stream underruns
    and late blocks of the renders paced to the wall clock."""
    print("| Song | Block (frames) | Period (ms) | Blocks | Median | 99th percentile | 99.9th percentile | Maximum "
          "| Late blocks | Stream underruns | Load before |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for song, block in (("chords128", 512), ("chords256", 512), ("chords256", 64)):
        path = out / f"realtime-{song}-{block}.txt"
        text = path.read_text() if path.exists() else ""
        found = re.search(r"block render times: (\d+) blocks of \d+ frames \(period ([0-9.]+) ms\), as fractions of the "
                          r"period: median ([0-9.]+), 99th percentile ([0-9.]+), 99.9th percentile ([0-9.]+), "
                          r"maximum ([0-9.]+); (\d+) late blocks, (\d+) stream underruns", text)
        if not found:
            continue
        load = re.search(r"load before the run: (\S+)", text)
        blocks, period, median, p99, p999, maximum, late, underruns = found.groups()
        print(f"| {song} | {block} | {period} | {blocks} | {median} | {p99} | {p999} | {maximum} | {late} | {underruns} "
              f"| {load.group(1) if load else ''} |")


def interleaved():
    """Median times of the runs taken in turn, net of the one-note song's."""
    def medians(song):
        path = out / f"interleaved-{song}.json"
        if not path.exists():
            return {}
        runs = json.loads(path.read_text())
        return {tool: (statistics.median(r["wall"]), statistics.median(r["cpu"])) for tool, r in runs.items()}

    empty = medians("empty")
    print("| Song | Tool | Median wall (s) | Median CPU (s) | Net of start-up, wall (s) | Time / FluidSynth's, net wall | Net CPU / FluidSynth's |")
    print("|---|---|---|---|---|---|---|")
    for song in ("empty", "chords256", "piece"):
        times = medians(song)
        fluid = times.get("fluidsynth")
        for tool, (wall, cpu) in times.items():
            net_wall = wall - empty.get(tool, (0, 0))[0]
            net_cpu = cpu - empty.get(tool, (0, 0))[1]
            ratios = ("", "")
            if song != "empty" and fluid and tool != "fluidsynth":
                fluid_wall = fluid[0] - empty["fluidsynth"][0]
                fluid_cpu = fluid[1] - empty["fluidsynth"][1]
                ratios = (f"{net_wall / fluid_wall:.2f}", f"{net_cpu / fluid_cpu:.2f}")
            print(f"| {song} | {tool} | {wall:.3f} | {cpu:.3f} | {net_wall:.3f} | {ratios[0]} | {ratios[1]} |")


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


print("## Whole renders\n")
renders()
print("\n## Peak memory\n")
memory()
print("\n## Real time, streamed: block render times (fractions of the block period; blocks paced to the wall clock)\n")
realtime()
print("\n## Taken in turn (medians of the rounds)\n")
interleaved()
print("\n## Micro-benchmarks\n")
micro()
print()
print((out / "load.txt").read_text() if (out / "load.txt").exists() else "")
