#pragma once

// The lane work of a chunk, written once for the instruction sets the processor may have.
// Included only by the files compiled for one of them (NVoiceLanesSse2.cpp,
// NVoiceLanesAvx2.cpp, NVoiceLanesAvx512.cpp), each with a description of its own
// registers in its anonymous namespace: every function here is then instantiated for a
// type of that file alone, and the linker cannot keep one file's form of it for another's
// processor.
//
// An instruction set Isa gives:
//   Lanes, width             a vector of width floats
//   Index                    width 32-bit frame indices
//   splitPositions (positions, index, x)   index and fraction, float or double positions
//   Mask, takenLanes (index, x, limit)     the lanes that the kernels take
//   laneBits (taken)                       a bit per lane of them
//   indexOne (index, taken)                the lanes not taken set to index 1
//   storeIndices (index, out)              into width int32_t
//   gatherFrames (data, indices, left, right)   the four neighbours of each lane's frame
//   gatherOneChannel (data, indices, frames)    the same in one-channel data (optional:
//                                               else a lane at a time)
//   load (floats), store (floats, lanes)
//   applyLevelAndGain (value, level, gains)     gains: width doubles, or null for held
//   applyLevelAndGain (value, level, held)
//
// Each lane takes the steps of the one-sample reads in NVoice.cpp in the same order, so the
// values are theirs, bit for bit, whatever the width.

#include "engine/NInterpolation.h"
#include "engine/NVoiceLanes.h"

#include <cstdint>

namespace nsp::lanes
{
template <class Lanes>
struct Frames
{
    Lanes p, a, b, c;
};

// [any] The kernel of a mode on every lane.
template <int mode, class Lanes>
[[gnu::always_inline]] inline Lanes laneKernel (Lanes x, const Frames<Lanes>& f)
{
    if constexpr (mode == NInterpolationMode::low)
        return interpolateLinear<Lanes> (x, f.a, f.b);
    else if constexpr (mode == NInterpolationMode::mid)
        return interpolateHermite<Lanes> (x, f.p, f.a, f.b, f.c);
    else
        return interpolateOptimal<Lanes> (x, f.p, f.a, f.b, f.c);
}

// [any] A value of one-channel data as the frame reads give it.
template <class Isa>
[[gnu::always_inline]] inline float oneChannelValue (int16_t value)
{
    return static_cast<float> (value) * (1.0f / 32768.0f);
}
template <class Isa>
[[gnu::always_inline]] inline float oneChannelValue (float value)   // [any]
{
    return value;
}

// [audio] The four neighbours of each lane's frame in one-channel data: with the
// instruction set's own gather where it has one, else a lane at a time.
template <class Isa, typename Value>
[[gnu::always_inline]] inline void gatherOneChannel (const Value* data, const int32_t* indices, Frames<typename Isa::Lanes>& frames)
{
    if constexpr (requires { Isa::gatherOneChannel (data, indices, frames); })
    {
        Isa::gatherOneChannel (data, indices, frames);
        return;
    }
    constexpr int width = Isa::width;
    alignas (64) float values[4][width];
    for (int lane = 0; lane < width; ++lane)
    {
        const Value* at = data + (indices[lane] - 1);
        for (int k = 0; k < 4; ++k)
            values[k][lane] = oneChannelValue<Isa> (at[k]);
    }
    frames = { Isa::load (values[0]), Isa::load (values[1]), Isa::load (values[2]), Isa::load (values[3]) };
}

// [audio] The chunk with the kernel of a mode, from data and positions of one kind, with
// gains that hold or move, from data of one or two channels.
template <class Isa, int mode, bool gainsHeld, int channels, typename Value, typename Position>
void renderChunk (const NLaneChunk& chunk, const Value* data, const Position* positions)
{
    using Lanes = typename Isa::Lanes;
    constexpr int width = Isa::width;
    constexpr unsigned everyLane = (1u << width) - 1u;
    // frames >= 4, so index 1 reads inside the data for the samples left out.
    const uint64_t framesBelowLimit = chunk.frames - 2;
    const auto limit = static_cast<int32_t> (framesBelowLimit < INT32_MAX ? framesBelowLimit : INT32_MAX);
    const int count = chunk.count;
    for (int n = 0; n < count; n += width)
    {
        typename Isa::Index index;
        Lanes x;
        Isa::splitPositions (positions + n, index, x);
        const typename Isa::Mask takenMask = Isa::takenLanes (index, x, limit);
        const unsigned taken = Isa::laneBits (takenMask);
        alignas (64) int32_t indices[width];
        Isa::storeIndices (taken == everyLane ? index : Isa::indexOne (index, takenMask), indices);
        Frames<Lanes> l, r;
        Lanes leftValue, rightValue;
        if constexpr (channels == 2)
        {
            Isa::gatherFrames (data, indices, l, r);
            leftValue = laneKernel<mode> (x, l);
            rightValue = laneKernel<mode> (x, r);
        }
        else
        {
            gatherOneChannel<Isa> (data, indices, l);
            leftValue = rightValue = laneKernel<mode> (x, l);
        }
        if (taken != everyLane)
        {
            for (int lane = 0; lane < width; ++lane)
            {
                if ((taken & (1u << lane)) == 0 && n + lane < count)
                {
                    float frameLeft, frameRight;
                    chunk.readFrames (chunk.context, positions[n + lane], frameLeft, frameRight);
                    leftValue[lane] = frameLeft;
                    rightValue[lane] = frameRight;
                }
            }
        }
        const Lanes level = Isa::load (chunk.levels + n);
        Lanes leftOut, rightOut;
        if constexpr (gainsHeld)
        {
            leftOut = Isa::applyLevelAndGain (leftValue, level, chunk.heldGains[0]);
            rightOut = Isa::applyLevelAndGain (rightValue, level, chunk.heldGains[1]);
        }
        else
        {
            leftOut = Isa::applyLevelAndGain (leftValue, level, chunk.gains[0] + n);
            rightOut = Isa::applyLevelAndGain (rightValue, level, chunk.gains[1] + n);
        }
        if (n + width <= count)
        {
            Isa::store (chunk.left + n, leftOut);
            Isa::store (chunk.right + n, rightOut);
        }
        else
        {
            for (int lane = 0; n + lane < count; ++lane)
            {
                chunk.left[n + lane] = leftOut[lane];
                chunk.right[n + lane] = rightOut[lane];
            }
        }
    }
}

// [audio] The same with the chunk's channels.
template <class Isa, int mode, bool gainsHeld, typename Value, typename Position>
void renderChunk (const NLaneChunk& chunk, const Value* data, const Position* positions)
{
    if (chunk.channels == 1)
        renderChunk<Isa, mode, gainsHeld, 1> (chunk, data, positions);
    else
        renderChunk<Isa, mode, gainsHeld, 2> (chunk, data, positions);
}

// [audio] The same with the chunk's gains.
template <class Isa, int mode, typename Value, typename Position>
void renderChunk (const NLaneChunk& chunk, const Value* data, const Position* positions)
{
    if (chunk.gains == nullptr)
        renderChunk<Isa, mode, true> (chunk, data, positions);
    else
        renderChunk<Isa, mode, false> (chunk, data, positions);
}

// [audio] The same with the chunk's mode.
template <class Isa, typename Value, typename Position>
void renderChunk (const NLaneChunk& chunk, const Value* data, const Position* positions)
{
    switch (chunk.mode)
    {
        case NInterpolationMode::low: renderChunk<Isa, NInterpolationMode::low> (chunk, data, positions); break;
        case NInterpolationMode::mid: renderChunk<Isa, NInterpolationMode::mid> (chunk, data, positions); break;
        case NInterpolationMode::high: renderChunk<Isa, NInterpolationMode::high> (chunk, data, positions); break;
        default: break;   // no kernel: the chunk stays silent
    }
}

// [audio] The same with the chunk's positions.
template <class Isa, typename Value>
void renderChunk (const NLaneChunk& chunk, const Value* data)
{
    if (chunk.floatPositions != nullptr)
        renderChunk<Isa> (chunk, data, chunk.floatPositions);
    else
        renderChunk<Isa> (chunk, data, chunk.doublePositions);
}

// [audio] The chunk, width samples at a time.
template <class Isa>
void renderChunk (const NLaneChunk& chunk)
{
    if (chunk.int16 != nullptr)
        renderChunk<Isa> (chunk, chunk.int16);
    else
        renderChunk<Isa> (chunk, chunk.floats);
}
// [audio] out[i] += samples[i] * gain[i] * pan[i]: a plain loop, which the compiler takes
// several samples at a time with the instructions of the file that instantiates it (Isa
// keeps each file's copy its own).
template <class Isa>
void mixScaled (float* __restrict out, const float* __restrict samples, const float* __restrict gain, const float* __restrict pan, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] += samples[i] * gain[i] * pan[i];
}
} // namespace nsp::lanes
