#pragma once

#include <cstdint>

// A channel message of a song at its place in the rendered audio: the frame, counted from
// the song's start, and the status byte (kind in the high four bits, channel in the low four)
// with its two data bytes (the second is 0 for one-data-byte messages).
struct NTimedEvent
{
    uint64_t frame = 0;
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;

    bool operator== (const NTimedEvent&) const = default;
};

// Any thread. The number of data bytes that follow a channel status byte (0x80..0xEF).
inline int channelMessageDataBytes (uint8_t status)
{
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}
