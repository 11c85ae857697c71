#pragma once

#include "tools/render/NMidiFile.h"
#include "tools/render/NTimedEvent.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A song placed on the frames of a sample rate.
struct NSong
{
    std::vector<NTimedEvent> events;   // in the file's merged order, frames rising
    uint64_t endFrame = 0;             // the last event or track end
};

// The longest song the renderer accepts; a damaged file's huge delta times stop here.
inline constexpr uint64_t longestSongSeconds = 6 * 3600;

// Any thread; allocates. Places every event at the first frame at or after its time
// (metrical time follows the tempo map, SMPTE time ignores it), exactly, in integers. None,
// with the reason in error, when the song is longer than longestSongSeconds.
std::optional<NSong> placeSong (const NMidiFile& file, uint32_t sampleRate, std::string& error);
