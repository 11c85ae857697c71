#pragma once

#include "engine/NInterpolation.h"
#include "instrument/NZone.h"

#include <cstdint>
#include <cstring>
#include <span>

// Two-channel sample data (interleaved left, right) that the voices read with the
// two-channel kernels: 16-bit integers or floats, one pointer set. Audio thread,
// no allocation. The lanes also read one-channel data (a value a frame, channels 1).
struct NStereoFrames
{
    const int16_t* int16 = nullptr;
    const float* floats = nullptr;
    uint64_t frames = 0;
    int channels = 2;
};

// [any] While no load replaces the zone's data (the voices' render): the data a zone holds,
// when it holds two channels; no data otherwise.
inline NStereoFrames zoneStereoFrames (const NZone& zone)
{
    const uint64_t frames = zone.heldFrameCount();
    if (const std::span<const int16_t> data = zone.int16Data(); ! data.empty() && data.size() == 2 * frames)
        return { data.data(), nullptr, frames };
    if (const std::span<const float> data = zone.floatData(); ! data.empty() && data.size() == 2 * frames)
        return { nullptr, data.data(), frames };
    return {};
}

// [any] As zoneStereoFrames, for a zone that holds one channel: its data with channels 1.
inline NStereoFrames zoneOneChannelFrames (const NZone& zone)
{
    const uint64_t frames = zone.heldFrameCount();
    if (const std::span<const int16_t> data = zone.int16Data(); ! data.empty() && data.size() == frames)
        return { data.data(), nullptr, frames, 1 };
    if (const std::span<const float> data = zone.floatData(); ! data.empty() && data.size() == frames)
        return { nullptr, data.data(), frames, 1 };
    return {};
}

// [any] The frames index - 1 .. index + 2 as (y-1, y0) and (y1, y2) pairs of (left, right),
// 16-bit values scaled by 1/32768 as the frame reads scale them.
inline void loadStereoFrames (const float* values, NFloat4& pa, NFloat4& bc)
{
    std::memcpy (&pa, values, sizeof pa);
    std::memcpy (&bc, values + 4, sizeof bc);
}

inline void loadStereoFrames (const int16_t* values, NFloat4& pa, NFloat4& bc)   // [any]
{
    using NShort8 = int16_t __attribute__ ((vector_size (16)));
    using NInt4 = int32_t __attribute__ ((vector_size (16)));
    NShort8 all;
    std::memcpy (&all, values, sizeof all);
    // Each value doubled into 32 bits and shifted back down: widened with its sign.
    const auto low = reinterpret_cast<NInt4> (__builtin_shufflevector (all, all, 0, 0, 1, 1, 2, 2, 3, 3)) >> 16;
    const auto high = reinterpret_cast<NInt4> (__builtin_shufflevector (all, all, 4, 4, 5, 5, 6, 6, 7, 7)) >> 16;
    pa = __builtin_convertvector (low, NFloat4) * (1.0f / 32768.0f);
    bc = __builtin_convertvector (high, NFloat4) * (1.0f / 32768.0f);
}

// [any] The kernel of mode (one that names a kernel) on both channels at index, when all four
// neighbours index - 1 .. index + 2 lie inside the data; false, with nothing computed,
// otherwise (also for no data).
[[gnu::always_inline]] inline bool interpolateStereoFrames (const NStereoFrames& data, uint64_t index, float fraction, int32_t mode,
                                                            float& left, float& right)
{
    if (index == 0 || index + 2 >= data.frames)
        return false;
    NFloat4 pa, bc;
    if (data.int16 != nullptr)
        loadStereoFrames (data.int16 + 2 * (index - 1), pa, bc);
    else if (data.floats != nullptr)
        loadStereoFrames (data.floats + 2 * (index - 1), pa, bc);
    else
        return false;
    if (mode == NInterpolationMode::high)
    {
        interpolateOptimalStereo (fraction, pa, bc, left, right);
        return true;
    }
    const NFloat2 p { pa[0], pa[1] };
    const NFloat2 a { pa[2], pa[3] };
    const NFloat2 b { bc[0], bc[1] };
    const NFloat2 c { bc[2], bc[3] };
    const NFloat2 value = mode == NInterpolationMode::low ? interpolateLinear (fraction, a, b) : interpolateHermite (fraction, p, a, b, c);
    left = value[0];
    right = value[1];
    return true;
}

// [any] The same at a frame position: its whole part is the index (counted modulo wrap frames
// when wrap is not 0) and the rest the fraction. False also on a whole frame, which needs
// no kernel.
[[gnu::always_inline]] inline bool interpolateStereoAt (const NStereoFrames& data, double framePosition, int64_t wrap, int32_t mode,
                                                        float& left, float& right)
{
    const auto index = static_cast<int64_t> (framePosition);
    const auto fraction = static_cast<float> (framePosition - static_cast<double> (index));
    return fraction != 0.0f
           && interpolateStereoFrames (data, static_cast<uint64_t> (wrap != 0 ? index % wrap : index), fraction, mode, left, right);
}
