#pragma once

#include <cmath>

// A disk voice reads its stream where the voice would read its zone's data in memory: at
// the voice's position rounded to single precision, moved by the whole frames between the
// voice's position and its stream position (the frames before sampleStart and every loop
// the stream has unrolled). Reading at the stream position itself would round differently
// whenever a step is not a power of two, and the two would part by a little on every sample.

// [any] The whole frames from the voice's position to its stream position, both exact.
inline double streamFramesAhead (double streamPosition, double voicePosition)
{
    return std::nearbyint (streamPosition - voicePosition);
}

// [any] The same where only the rounded position is kept (a chunk's read positions): the
// frames ahead at the chunk's first sample plus the loops the position has wrapped since,
// each loopLength frames (0: a sound that does not loop).
inline double streamFramesAheadAfterLoops (double streamPosition, float readPosition, double firstFramesAhead, double loopLength)
{
    if (! (loopLength > 0.0))
        return firstFramesAhead;
    return firstFramesAhead + loopLength * std::nearbyint ((streamPosition - firstFramesAhead - readPosition) / loopLength);
}
