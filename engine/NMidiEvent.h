#pragma once

#include <cstddef>
#include <cstdint>

// One queued MIDI event, 8 bytes, stored by value in the engine's queues.
struct MidiEvent
{
    uint8_t status;    // status nibble OR channel
    uint8_t data1;     // key or controller number, 0..127
    uint8_t data2;     // velocity or value, 0..127
    uint8_t zero;
    uint32_t offset;   // sample offset within the block

    // [any] The status byte's halves.
    uint8_t statusNibble() const { return status & 0xF0; }
    uint8_t channel() const { return status & 0x0F; }
};

static_assert (sizeof (MidiEvent) == 8);
static_assert (offsetof (MidiEvent, status) == 0 && offsetof (MidiEvent, data1) == 1 && offsetof (MidiEvent, data2) == 2
               && offsetof (MidiEvent, zero) == 3 && offsetof (MidiEvent, offset) == 4);

// [any] The bend position -1..+1 of a pitch-bend message's two data bytes
// (least significant first); the centre 8192 gives exactly 0.
inline float pitchBendPosition (uint8_t data1, uint8_t data2)
{
    const int value = data2 * 128 + data1;
    return value == 8192 ? 0.0f : static_cast<float> (value) / 8192.0f - 1.0f;
}
