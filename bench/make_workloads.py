#!/usr/bin/env python3
"""Writes the workloads beside the piano's into the folder given as argument.

strings-restruck128.mid: the piano's 128 re-struck notes (two channels, keys 36..99, struck
together every 3 s for 30 s) on program 48, the strings: each note two one-channel voices.
kit-groove.mid: 60 s of a drum groove on channel 10 at 120 bpm: kick, snare, closed and
open hi-hat on sixteenths, toms and a crash every four bars.
moving-piece.mid: the pedalled piano piece with the pitch wheel swept up and down by a
whole step over every bar and the modulation wheel's vibrato rising and falling over
every four bars: every voice's pitch moves all the time.
sfz-restruck64.mid: 64 notes (keys 36..99) re-struck every 3 s for 30 s at velocities
that cycle through the generated library's three layers.
chordsN-strings.mid, chordsN-moving.mid (N 16 and 64): the piano's chords of N notes held
for 4 s on program 48, and on the piano with the pitch wheel moving all the while: what one
voice of a kind costs is the difference of the two, per note added (bench/profile-kinds.sh).
sfz/Layers.sfz: the generated library: three velocity layers over six key ranges, the
soft layer one-channel and the other two two-channel, every sample looped.
"""
import math
import struct
import sys
import wave
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from make_midi import BARS, chord, channels, piece, restruck, seconds, write  # noqa: E402

RATE = 44100


def with_program(events, program, channels):
    return [(0, bytes([0xC0 | c, program])) for c in channels] + events


def kit_groove(length_seconds=60):
    events = []
    sixteenth = seconds(0.125)
    steps = int(length_seconds / 0.125)
    for step in range(steps):
        t = step * sixteenth
        hits = [(42 if step % 8 != 6 else 46, 60 + (step * 13) % 40)]
        if step % 8 in (0, 3):
            hits.append((36, 110))
        if step % 8 == 4:
            hits.append((38, 100 + step % 3 * 9))
        if step % 32 >= 28:
            hits.append(((41, 43, 45, 47)[step % 4], 90))
        if step % 64 == 0:
            hits.append((49, 120))
        for key, velocity in hits:
            events.append((t, bytes([0x99, key, velocity])))
            events.append((t + sixteenth - 1, bytes([0x89, key, 0])))
    events.append((seconds(length_seconds + 2), bytes([0xB9, 7, 100])))
    return events


def moving_piece():
    events = piece()
    bar = seconds(2)
    for step in range(BARS * 64):   # 32 pitch and modulation changes a second
        t = step * bar // 64
        bend = 8192 + int(4095 * math.sin(2 * math.pi * step / 64))
        events.append((t, bytes([0xE0, bend & 0x7F, bend >> 7])))
        depth = int(63.5 + 63.5 * math.sin(2 * math.pi * step / 256))
        events.append((t, bytes([0xB0, 1, depth])))
    events.append((BARS * bar, bytes([0xE0, 0, 64])))
    return events


def with_moving_pitch(events, length_seconds=5):
    """The pitch wheel on every channel in use, a whole step up and down twice a second."""
    used = sorted({message[0] & 0x0F for _, message in events if message[0] & 0xF0 == 0x90})
    for step in range(length_seconds * 100):
        bend = 8192 + int(4095 * math.sin(2 * math.pi * step / 50))
        events += [(seconds(step / 100), bytes([0xE0 | c, bend & 0x7F, bend >> 7])) for c in used]
    return events


def write_wave(path, channels, frames):
    with wave.open(str(path), "wb") as out:
        out.setnchannels(len(channels))
        out.setsampwidth(2)
        out.setframerate(RATE)
        data = bytearray()
        for frame in range(frames):
            for channel in channels:
                data += struct.pack("<h", int(32767 * channel(frame)))
        out.writeframes(bytes(data))


def library(folder):
    """Three layers over six ranges: one sample each, 1.5 s, looped over its last second."""
    folder.mkdir(parents=True, exist_ok=True)
    frames = int(1.5 * RATE)
    lines = ["<control> default_path=samples/", "<global> ampeg_release=0.4 loop_mode=loop_continuous"]
    (folder / "samples").mkdir(exist_ok=True)
    layers = [(1, 50, 1), (51, 100, 2), (101, 127, 2)]
    for layer, (low_velocity, high_velocity, channel_count) in enumerate(layers):
        for part in range(6):
            low_key, centre = 36 + 11 * part, 36 + 11 * part + 5
            cycles = 440.0 * 2 ** ((centre - 69) / 12) / RATE
            decay = 1.0 / (0.3 + 0.2 * layer)

            def tone(frame, phase=0.0, partials=2 + layer):
                t = frame / RATE
                value = sum(math.sin(2 * math.pi * cycles * k * frame + phase * k) / k for k in range(1, partials + 1))
                return 0.3 * value * (0.5 + 0.5 * math.exp(-t * decay))
            name = f"layer{layer}-{part}.wav"
            sides = [tone] if channel_count == 1 else [tone, lambda f, tone=tone: tone(f, 0.7)]
            write_wave(folder / "samples" / name, sides, frames)
            lines.append(f"<region> sample={name} lokey={low_key} hikey={low_key + 10} pitch_keycenter={centre} "
                         f"lovel={low_velocity} hivel={high_velocity} loop_start={int(0.5 * RATE)} loop_end={frames - 1}")
    (folder / "Layers.sfz").write_text("\n".join(lines) + "\n")


def sfz_restruck():
    events = []
    for stroke in range(10):
        start = seconds(stroke * 3)
        for i in range(64):
            key = 36 + i
            velocity = (30, 80, 115)[(stroke + i) % 3]
            events.append((start, bytes([0x90, key, velocity])))
            events.append((start + seconds(3) - 1, bytes([0x80, key, 0])))
    events.append((seconds(31), bytes([0xB0, 7, 100])))
    return events


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    write(folder / "strings-restruck128.mid", with_program(restruck(128, 3, 10), 48, (0, 1)))
    write(folder / "kit-groove.mid", kit_groove())
    write(folder / "moving-piece.mid", moving_piece())
    write(folder / "sfz-restruck64.mid", sfz_restruck())
    for notes in (16, 64):
        used = channels()[:(notes + 63) // 64]
        write(folder / f"chords{notes}-strings.mid", with_program(chord(notes), 48, used))
        write(folder / f"chords{notes}-moving.mid", with_moving_pitch(chord(notes)))
    library(folder / "sfz")


if __name__ == "__main__":
    main()
