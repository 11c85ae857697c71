/*
 * Measures the three interpolation kernels against known curves and checks the two-channel form
 * against the one-channel one. A table pairs each kernel with a curve and the largest error
 * allowed, which worstError finds by sampling the curve at whole frames and comparing in between.
 * The stereo test demands identical bits rather than closeness, because both forms serve the same
 * voice.
 */
#include "engine/NInterpolation.h"
#include "engine/NStereoFrames.h"
#include "NamedCases.h"
#include "TestNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

namespace
{
using Curve = std::function<double (double)>;

// The largest distance between a kernel and the curve it samples, over many segments
// and fractions.
double worstError (int32_t mode, const Curve& curve)
{
    double worst = 0.0;
    for (int i = 1; i < 200; ++i)
    {
        // The kernel sees the curve rounded to float, while the comparison uses the double value,
        // so the error bounds include that rounding.
        auto y = [&] (int n) { return static_cast<float> (curve (n)); };
        // Sixteenths are exact in float, and both ends, 0 and 1, are included, so the joins
        // between segments are measured too.
        for (int k = 0; k <= 16; ++k)
        {
            const double x = k / 16.0;
            const float value = interpolate (mode, static_cast<float> (x), y (i - 1), y (i), y (i + 1), y (i + 2));
            worst = std::max (worst, std::abs (value - curve (i + x)));
        }
    }
    return worst;
}

Curve sineCurve (double cyclesPerFrame)
{
    // At 0.05 cycles per frame a cycle spans 20 frames, at 0.2 only 5.
    return [cyclesPerFrame] (double n) { return std::sin (2.0 * std::numbers::pi * cyclesPerFrame * n + 0.3); };
}

struct KernelCase
{
    const char* name;
    int32_t mode;
    Curve curve;
    // An exclusive bound: the measured error must be below it.
    double maxError;
};

// A higher mode does not mean a smaller error here: mode 2 is allowed 0.29 on the faster sine,
// where mode 1 must stay below 0.055.
const KernelCase kernelCases[] = {
    { "LowReproducesLines", 0, [] (double n) { return 0.001 * n - 0.1; }, 1e-6 },
    { "MidReproducesLines", 1, [] (double n) { return 0.001 * n - 0.1; }, 1e-6 },
    { "MidReproducesParabolas", 1, [] (double n) { return 1e-5 * (n - 100.0) * (n - 100.0) - 0.05; }, 1e-6 },
    { "HighPassesConstants", 2, [] (double) { return 0.25; }, 1e-5 },
    { "HighFollowsLinesClosely", 2, [] (double n) { return 0.001 * n - 0.1; }, 5e-5 },
    // Sines at a quarter of the sampling rate and below (twice oversampled).
    { "LowOnSlowSine", 0, sineCurve (0.05), 0.0125 },
    { "MidOnSlowSine", 1, sineCurve (0.05), 0.0006 },
    { "HighOnSlowSine", 2, sineCurve (0.05), 0.021 },
    { "LowOnQuarterRateSine", 0, sineCurve (0.2), 0.2 },
    { "MidOnQuarterRateSine", 1, sineCurve (0.2), 0.055 },
    { "HighOnQuarterRateSine", 2, sineCurve (0.2), 0.29 },
};

class Kernel : public ::testing::TestWithParam<KernelCase>
{
};
}

TEST_P (Kernel, StaysWithinItsErrorOfTheSampledCurve)
{
    const auto& c = GetParam();
    EXPECT_LT (worstError (c.mode, c.curve), c.maxError);
}

INSTANTIATE_TEST_SUITE_P (Table, Kernel, ::testing::ValuesIn (kernelCases), CaseName());

TEST (Kernel, LowAndMidPassThroughTheirSamples)
{
    for (int32_t mode : { 0, 1 })
    {
        // Fraction 0 must return the second of the four samples exactly. At fraction 1 the third
        // is reached through arithmetic, so a few units of rounding are allowed.
        EXPECT_EQ (interpolate (mode, 0.0f, 0.3f, -0.7f, 0.9f, 0.1f), -0.7f) << "mode " << mode;
        EXPECT_FLOAT_EQ (interpolate (mode, 1.0f, 0.3f, -0.7f, 0.9f, 0.1f), 0.9f) << "mode " << mode;
    }
}

TEST (Kernel, ModesOutsideTheThreeAreSilent)
{
    for (int32_t mode : { -1, 3, 42 })
    {
        EXPECT_FALSE (isInterpolationMode (mode));
        // All four samples are 1, so a result of 0 can only come from the mode being rejected.
        EXPECT_EQ (interpolate (mode, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f), 0.0f) << "mode " << mode;
    }
    for (int32_t mode : { 0, 1, 2 })
        EXPECT_TRUE (isInterpolationMode (mode));
}

// The voices read two-channel data with every kernel on both channels at once; each channel
// must come out exactly as the one-channel kernel computes it, for float and 16-bit data, or
// a voice would sound different in the buffer's middle than at its edges.
TEST (Kernel, TwoChannelFormsMatchTheOneChannelKernelsBitForBit)
{
    constexpr uint64_t frames = 64;
    TestNoise noise;
    std::vector<float> floats (2 * frames);
    std::vector<int16_t> shorts (2 * frames);
    for (size_t i = 0; i < floats.size(); ++i)
    {
        floats[i] = noise.next();
        shorts[i] = static_cast<int16_t> (noise.next() * 32767.0f);
    }
    // Just one of the two data pointers is set, and that decides which sample type is read.
    const NStereoFrames floatFrames { nullptr, floats.data(), frames };
    const NStereoFrames shortFrames { shorts.data(), nullptr, frames };
    auto value = [&] (const NStereoFrames& data, uint64_t frame, int channel) {
        const size_t at = 2 * frame + static_cast<size_t> (channel);
        // Samples are interleaved, so frame 3 of the right channel is at 7. The 16-bit scaling
        // must match the kernel's own, or the bits would differ.
        return data.floats != nullptr ? data.floats[at] : static_cast<float> (data.int16[at]) * (1.0f / 32768.0f);
    };

    for (int32_t mode : { 0, 1, 2 })
        for (const NStereoFrames* data : { &floatFrames, &shortFrames })
            for (uint64_t index = 1; index + 2 < frames; ++index)
            {
                const float fraction = 0.5f + 0.49f * noise.next();
                float left = 0.0f, right = 0.0f;
                ASSERT_TRUE (interpolateStereoFrames (*data, index, fraction, mode, left, right));
                for (int channel = 0; channel < 2; ++channel)
                {
                    const float expected = interpolate (mode, fraction, value (*data, index - 1, channel), value (*data, index, channel),
                                                        value (*data, index + 1, channel), value (*data, index + 2, channel));
                    // Comparing bits is stricter than comparing floats: 0 and -0 count as
                    // different.
                    ASSERT_EQ (std::bit_cast<uint32_t> (channel == 0 ? left : right), std::bit_cast<uint32_t> (expected))
                        << "mode " << mode << ", index " << index << ", channel " << channel;
                }
            }

    // Where a neighbour lies outside the data the frame reads take over.
    float left = 0.0f, right = 0.0f;
    // Index 0 lacks the frame before it; 62 and 63 would need frames 64 and 65. The call must
    // report false for these.
    for (uint64_t index : { uint64_t { 0 }, frames - 2, frames - 1 })
        EXPECT_FALSE (interpolateStereoFrames (floatFrames, index, 0.5f, 2, left, right)) << index;
    // With neither data pointer set there is nothing to read, whatever the index.
    EXPECT_FALSE (interpolateStereoFrames (NStereoFrames {}, 5, 0.5f, 2, left, right));
}
