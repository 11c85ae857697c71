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
// each loopLength frames (0: a sound that does not loop). loops holds the count of a read
// before (not a number at first) and is kept up to date: while the frames wrapped lie
// within a quarter loop of that count, rounding them to the nearest whole count gives it
// again, so only a read past a loop's end divides.
inline double streamFramesAheadAfterLoops (double streamPosition, float readPosition, double firstFramesAhead, double loopLength, double& loops)
{
    if (! (loopLength > 0.0))
        return firstFramesAhead;
    const double wrapped = streamPosition - firstFramesAhead - readPosition;
    if (! (std::abs (wrapped - loops * loopLength) < 0.25 * loopLength))
        loops = std::nearbyint (wrapped / loopLength);
    return firstFramesAhead + loopLength * loops;
}
