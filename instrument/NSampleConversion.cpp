#include "instrument/NSampleConversion.h"

namespace
{
template <int width>
int32_t upperAligned (const uint8_t* sample)
{
    uint32_t bits = 0;
    for (int i = 0; i < width; ++i)
        bits |= static_cast<uint32_t> (sample[i]) << (8 * (4 - width + i));
    if constexpr (width == 1)
        bits ^= 0x80000000u;   // unsigned 8-bit: 128 is silence
    return static_cast<int32_t> (bits);
}

int16_t toSample16 (int32_t v) { return static_cast<int16_t> (v / 65536); }
float toSampleFloat (int32_t v) { return static_cast<float> (v) * (1.0f / 2147483648.0f); }

template <int width, typename Sample>
void convertWidth (const uint8_t* raw, size_t count, Sample* destination)
{
    for (size_t i = 0; i < count; ++i, raw += width)
    {
        const int32_t v = upperAligned<width> (raw);
        if constexpr (sizeof (Sample) == 2)
            destination[i] = toSample16 (v);
        else
            destination[i] = toSampleFloat (v);
    }
}

template <typename Sample>
void convert (const uint8_t* raw, int bytesPerSample, size_t count, Sample* destination)
{
    switch (bytesPerSample)
    {
        case 1: convertWidth<1> (raw, count, destination); break;
        case 2: convertWidth<2> (raw, count, destination); break;
        case 3: convertWidth<3> (raw, count, destination); break;
        case 4: convertWidth<4> (raw, count, destination); break;
        default: break;
    }
}
} // namespace

void convertSamples (const uint8_t* raw, int bytesPerSample, size_t count, int16_t* destination)
{
    convert (raw, bytesPerSample, count, destination);
}

void convertSamples (const uint8_t* raw, int bytesPerSample, size_t count, float* destination)
{
    convert (raw, bytesPerSample, count, destination);
}
