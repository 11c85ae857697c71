#!/usr/bin/env python3
"""Writes the benchmark's MIDI files into the folder given as argument.

chordsN.mid: N piano notes struck together at velocity 100 and held for 4 s, then
released; 1 s of release follows. N above 64 spreads the notes over several channels
(keys 36..99 on each), never on channel 10, so every note is its own voice.
piece.mid: 60 s of broken chords in both hands with the sustain pedal changed on
every bar: a realistic load of a few dozen voices at a time.
restruck128.mid: 128 notes (keys 36..99 on two channels) struck together every 3 s for 30 s,
each stroke ending the one before, then released; 1 s of release follows.
held256.mid: 256 notes struck together and held for 20 s, then released; 1 s follows.
empty.mid: one short quiet note: the loading and start-up cost of a render.
"""
import struct
import sys
from pathlib import Path

TICKS = 480          # per quarter note
BARS = 30           # of 2 s each
TEMPO = 500000       # microseconds per quarter note: 120 bpm, one tick = 1/960 s


def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def track(events):
    """events: (tick, bytes) in any order; returns a whole track chunk."""
    data = b"\x00\xff\x51\x03" + TEMPO.to_bytes(3, "big")
    last = 0
    for tick, message in sorted(events, key=lambda e: (e[0], e[1][0] & 0xF0 != 0x80)):
        data += variable_length(tick - last) + message
        last = tick
    data += b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + data


def write(path, events):
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS)
    Path(path).write_bytes(header + track(events))


def seconds(s):
    return int(round(s * 960))


def channels():
    return [c for c in range(16) if c != 9]


def chord(notes):
    events = []
    for i in range(notes):
        channel = channels()[i // 64]
        key = 36 + i % 64
        events.append((0, bytes([0x90 | channel, key, 100])))
        events.append((seconds(4), bytes([0x80 | channel, key, 0])))
    events.append((seconds(5), bytes([0xB0, 7, 100])))   # the song runs on through the release
    return events


def restruck(notes, every, strokes):
    events = []
    for stroke in range(strokes):
        start = seconds(stroke * every)
        for i in range(notes):
            channel = channels()[i // 64]
            key = 36 + i % 64
            events.append((start, bytes([0x90 | channel, key, 100 - 10 * (stroke % 3)])))
            events.append((start + seconds(every) - 1, bytes([0x80 | channel, key, 0])))
    events.append((seconds(every * strokes + 1), bytes([0xB0, 7, 100])))
    return events


def held(notes, hold):
    events = []
    for i in range(notes):
        channel = channels()[i // 64]
        key = 36 + i % 64
        events.append((0, bytes([0x90 | channel, key, 100])))
        events.append((seconds(hold), bytes([0x80 | channel, key, 0])))
    events.append((seconds(hold + 1), bytes([0xB0, 7, 100])))
    return events


def piece():
    progression = [(48, [0, 4, 7, 12]), (45, [0, 3, 7, 12]), (41, [0, 4, 7, 12]), (43, [0, 4, 7, 10])]
    events = []
    bar = seconds(2)
    for b in range(BARS):
        root, shape = progression[b % len(progression)]
        start = b * bar
        events.append((start, bytes([0xB0, 64, 0])))            # pedal up on the bar line
        events.append((start + seconds(0.05), bytes([0xB0, 64, 127])))
        for step in range(16):                                  # sixteenth notes, left hand
            key = root + shape[step % 4] - 12 * (step % 8 >= 4)
            t = start + step * bar // 16
            velocity = 70 + (step * 7) % 30
            events.append((t, bytes([0x90, key, velocity])))
            events.append((t + bar // 16, bytes([0x80, key, 0])))
        for beat in range(4):                                   # melody and chord tones, right hand
            t = start + beat * bar // 4
            for k in (12, 16, 19):
                key = root + 12 + k + (2 if beat == 2 else 0)
                events.append((t, bytes([0x90, key, 60 + 10 * beat])))
                events.append((t + bar // 4 - seconds(0.02), bytes([0x80, key, 0])))
    end = BARS * bar
    events.append((end, bytes([0xB0, 64, 0])))
    events.append((end + seconds(2), bytes([0xB0, 7, 100])))
    return events


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for notes in (16, 64, 128, 256):
        write(folder / f"chords{notes}.mid", chord(notes))
    write(folder / "restruck128.mid", restruck(128, 3, 10))
    write(folder / "held256.mid", held(256, 20))
    write(folder / "piece.mid", piece())
    write(folder / "empty.mid", [(0, bytes([0x90, 60, 1])), (10, bytes([0x80, 60, 0]))])


if __name__ == "__main__":
    main()
