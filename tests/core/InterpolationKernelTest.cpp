#include "engine/NInterpolation.h"
#include "NamedCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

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
        auto y = [&] (int n) { return static_cast<float> (curve (n)); };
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
    return [cyclesPerFrame] (double n) { return std::sin (2.0 * std::numbers::pi * cyclesPerFrame * n + 0.3); };
}

struct KernelCase
{
    const char* name;
    int32_t mode;
    Curve curve;
    double maxError;
};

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
        EXPECT_EQ (interpolate (mode, 0.0f, 0.3f, -0.7f, 0.9f, 0.1f), -0.7f) << "mode " << mode;
        EXPECT_FLOAT_EQ (interpolate (mode, 1.0f, 0.3f, -0.7f, 0.9f, 0.1f), 0.9f) << "mode " << mode;
    }
}

TEST (Kernel, ModesOutsideTheThreeAreSilent)
{
    for (int32_t mode : { -1, 3, 42 })
    {
        EXPECT_FALSE (isInterpolationMode (mode));
        EXPECT_EQ (interpolate (mode, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f), 0.0f) << "mode " << mode;
    }
    for (int32_t mode : { 0, 1, 2 })
        EXPECT_TRUE (isInterpolationMode (mode));
}
