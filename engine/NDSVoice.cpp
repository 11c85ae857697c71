#include "engine/NDSVoice.h"

namespace
{
size_t halfValueCount (int32_t halfFrames)
{
    return static_cast<size_t> (halfFrames) * 2;
}
}

NDSVoice::NDSVoice (int32_t halfFrameCount, bool sixteenBitHalves)
    : halfFrames (halfFrameCount)
{
    for (int half = 0; half < 2; ++half)
    {
        if (sixteenBitHalves)
            int16Halves[half] = std::make_unique<int16_t[]> (halfValueCount (halfFrames));
        else
            floatHalves[half] = std::make_unique<float[]> (halfValueCount (halfFrames));
    }
}

std::span<const int16_t> NDSVoice::int16Half (int half) const
{
    if (int16Halves[half] == nullptr)
        return {};
    return { int16Halves[half].get(), halfValueCount (halfFrames) };
}

std::span<const float> NDSVoice::floatHalf (int half) const
{
    if (floatHalves[half] == nullptr)
        return {};
    return { floatHalves[half].get(), halfValueCount (halfFrames) };
}
