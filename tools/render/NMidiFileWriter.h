#pragma once

#include <cstdint>
#include <vector>

// Standard MIDI Files written from lists of timed messages: what the demo's song and the
// renderer's tests are made of.

struct NMidiTrackEvent
{
    uint32_t tick = 0;
    std::vector<uint8_t> bytes;   // a whole channel message, or a meta event from metaEvent
};

using NMidiTrack = std::vector<NMidiTrackEvent>;

// Any thread; allocates. A meta event: 0xFF, its type, its length and data.
NMidiTrackEvent metaEvent (uint32_t tick, uint8_t type, const std::vector<uint8_t>& data);
// Any thread; allocates. A tempo change in microseconds per quarter note.
NMidiTrackEvent tempoEvent (uint32_t tick, uint32_t microsecondsPerQuarter);

// Any thread; allocates. The bytes of a file of the given format and ticks per quarter
// note; each track's events are stored in tick order (stable), every status written out
// (no running status), and an end-of-track event follows the last.
std::vector<uint8_t> midiFileBytes (int format, uint16_t ticksPerQuarter, const std::vector<NMidiTrack>& tracks);
