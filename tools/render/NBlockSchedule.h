#pragma once

#include "tools/render/NTimedEvent.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// An event inside one audio block: its offset from the block's first frame.
struct NBlockEvent
{
    uint32_t offset = 0;
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;

    bool operator== (const NBlockEvent&) const = default;
};

// Deals a song's events out to consecutive blocks, as a host hands MIDI to a plug-in.
// One thread; the events must outlive the schedule and their frames must not decrease.
class NBlockSchedule
{
public:
    explicit NBlockSchedule (const std::vector<NTimedEvent>& songEvents) : events (songEvents) {}

    // Replaces out by the events of the block [blockStart, blockStart + frames), in song
    // order. Blocks are asked for in order, without gaps.
    void eventsOfBlock (uint64_t blockStart, uint32_t frames, std::vector<NBlockEvent>& out);

    bool finished() const { return next >= events.size(); }

private:
    const std::vector<NTimedEvent>& events;
    size_t next = 0;
};
