#pragma once

#include "instrument/NSoundFile.h"

#include <cstdint>
#include <vector>

// Reads through either sample type of a sound, so one test body covers both.
inline uint64_t readInto (NSoundFile& sound, int16_t* destination, uint64_t frames)
{
    return sound.readFrames16 (destination, frames);
}

inline uint64_t readInto (NSoundFile& sound, float* destination, uint64_t frames)
{
    return sound.readFramesFloat (destination, frames);
}

// Seeks to a frame and reads up to the given number of frames in one call; the result
// holds only the values delivered.
template <typename Sample>
std::vector<Sample> readFramesAt (NSoundFile& sound, uint64_t first, uint64_t frames)
{
    const auto channels = static_cast<uint64_t> (sound.channelCount());
    std::vector<Sample> values (frames * channels);
    sound.seekFrame (first);
    values.resize (readInto (sound, values.data(), frames) * channels);
    return values;
}
