#!/usr/bin/env python3
"""Writes the disk benchmark's MIDI files (bench/disk.sh) into the folder given first.

Usage: make_disk_midi.py FOLDER KEYS LAYERS. The notes spread over KEYS keys from 21 up
and over the LAYERS velocity layers, one channel per 88 notes (never channel 10), so that
every note is its own voice and plays its own file.
restruck128.mid: 128 notes struck together every 3 s for 30 s, each stroke ending the one
before and in other velocity layers than it (so other files), then released; 1 s follows.
held256.mid: 256 notes struck together and held for 20 s, then released; 1 s follows.
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from make_midi import channels, seconds, write  # noqa: E402


def note(i, keys, layers, stroke):
    channel = channels()[i // keys]
    key = 21 + i % keys
    layer = (i * 3 + stroke) % layers
    velocity = 1 + (2 * layer + 1) * 127 // (2 * layers)
    return channel, key, velocity


def strokes(notes, keys, layers, count, every, hold):
    events = []
    for stroke in range(count):
        start = seconds(stroke * every)
        end = seconds(stroke * every + hold) if stroke == count - 1 else seconds((stroke + 1) * every)
        for i in range(notes):
            channel, key, velocity = note(i, keys, layers, stroke)
            events.append((start, bytes([0x90 | channel, key, velocity])))
            events.append((end, bytes([0x80 | channel, key, 0])))
    events.append((events[-1][0] + seconds(1), bytes([0xB0, 7, 100])))
    return events


def main():
    folder = Path(sys.argv[1])
    keys, layers = int(sys.argv[2]), int(sys.argv[3])
    folder.mkdir(parents=True, exist_ok=True)
    write(folder / "restruck128.mid", strokes(128, keys, layers, 10, 3, 3))
    write(folder / "held256.mid", strokes(256, keys, layers, 1, 20, 20))


if __name__ == "__main__":
    main()
