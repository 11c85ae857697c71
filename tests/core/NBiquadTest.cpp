/*
 * Checks a second-order filter section from two independent sides: its coefficients against a
 * bilinear transform worked out here in double precision, and its audible effect by measuring the
 * gain of a sine run through it. The helpers supply the reference values, a fixed-order snapshot
 * of the coefficients and a pole test, and the tests combine them over tables of cases. The
 * remaining tests pin down what design() must leave alone: the sample history on every redesign,
 * and the old coefficients when a parameter is unusable. The last one redesigns the filter from a
 * second thread while the first keeps processing.
 */
#include "engine/NBiquad.h"

#include "TestNoise.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <thread>

namespace
{
constexpr double pi = std::numbers::pi;

struct Coefficients
{
    double b0, b1, b2, a1, a2;
};

// The same second-order sections derived another way: the analog prototype
// 1 / (s^2 + s/Q + 1) (low pass) or s^2 / (...) (high pass), bilinear-transformed with
// the cutoff prewarped through K = tan(w0 / 2).
Coefficients bilinearSection (int type, double cutoff, double sampleRate, double q)
{
    // Prewarping makes the digital cutoff land exactly on the requested frequency. At a quarter of
    // the sample rate k = tan(pi / 4) = 1, and k grows without bound as the cutoff nears half the
    // sample rate.
    const double k = std::tan (pi * cutoff / sampleRate);
    const double norm = 1.0 + k / q + k * k;
    const double outer = type == NBiquad::lowPass ? k * k / norm : 1.0 / norm;
    // The double zero sits at z = -1 for the low pass and at z = 1 for the high pass, hence the
    // sign change. The last two terms depend only on k and q, so both types share a1 and a2.
    const double middle = type == NBiquad::lowPass ? 2.0 * outer : -2.0 * outer;
    return { outer, middle, outer, 2.0 * (k * k - 1.0) / norm, (1.0 - k / q + k * k) / norm };
}

// The magnitude of that section at frequency f, in dB.
double bilinearGainDb (int type, double cutoff, double sampleRate, double q, double f)
{
    // Ratio of the two prewarped frequencies, which is the analog frequency relative to the
    // cutoff. At f = cutoff it is 1, the first term under the root vanishes and the gain equals q,
    // so Q 1 gives 0 dB.
    const double w = std::tan (pi * f / sampleRate) / std::tan (pi * cutoff / sampleRate);
    const double denominator = std::sqrt ((1.0 - w * w) * (1.0 - w * w) + (w / q) * (w / q));
    const double numerator = type == NBiquad::lowPass ? 1.0 : w * w;
    return 20.0 * std::log10 (numerator / denominator);
}

// The order b0, b1, b2, a1, a2 has to match the expected arrays in the tests, which are compared
// index by index.
std::array<float, 5> coefficientsOf (const NBiquad& f)
{
    return { f.b0, f.b1, f.b2, f.a1, f.a2 };
}

// Runs a unit sine through a freshly designed section and returns its measured gain in
// dB, from the in-phase and quadrature sums over a long window after settling.
double measuredGainDb (int type, double cutoff, double sampleRate, double frequency)
{
    NBiquad filter;
    filter.design (type, cutoff, sampleRate, 1.0);
    // Half a second lets the start-up transient die away before summing begins. The two-second
    // window, 88200 samples at 44100 Hz, makes the error from an incomplete last cycle negligible.
    const int settle = static_cast<int> (sampleRate / 2);
    const int window = static_cast<int> (sampleRate * 2);
    double inPhase = 0.0, quadrature = 0.0;
    for (int n = 0; n < settle + window; ++n)
    {
        const double angle = 2.0 * pi * frequency * n / sampleRate;
        const float y = filter.process (static_cast<float> (std::sin (angle)));
        if (n >= settle)
        {
            inPhase += y * std::sin (angle);
            quadrature += y * std::cos (angle);
        }
    }
    // For an output A sin(angle + phase) the two sums come to about A cos(phase) window / 2 and A
    // sin(phase) window / 2. Their hypotenuse is A window / 2 whatever the phase shift, so
    // doubling it and dividing by the window yields A.
    return 20.0 * std::log10 (2.0 * std::hypot (inPhase, quadrature) / window);
}

bool isStable (const NBiquad& f)
{
    // The stability triangle for 1 + a1 z^-1 + a2 z^-2: both poles lie inside the unit circle
    // exactly when these two conditions hold. A NaN coefficient fails the comparisons and so
    // counts as unstable.
    return std::abs (f.a2) < 1.0f && std::abs (f.a1) < 1.0f + f.a2;
}

struct DesignCase
{
    int type;
    double cutoff;
    double sampleRate;
    double q;
};
} // namespace

TEST (NBiquad, StartsSilentWithZeroState)
{
    NBiquad filter;
    EXPECT_EQ (filter.process (1.0f), 0.0f);
    // A separate instance is needed, because the call above has already put its input into the
    // first filter's history.
    const NBiquad fresh;
    EXPECT_EQ (coefficientsOf (fresh), (std::array<float, 5> {}));
    EXPECT_EQ (fresh.y1 + fresh.y2 + fresh.x1 + fresh.x2, 0.0f);
}

TEST (NBiquad, CoefficientsMatchTheBilinearTransformOfTheAnalogPrototype)
{
    const DesignCase cases[] = {
        { NBiquad::lowPass, 1000.0, 44100.0, 1.0 },
        { NBiquad::highPass, 1000.0, 44100.0, 1.0 },
        { NBiquad::lowPass, 20.0, 48000.0, 1.0 },
        { NBiquad::highPass, 669.0, 96000.0, 0.707 },
        { NBiquad::lowPass, 11025.0, 44100.0, 1.0 },      // a quarter of the sample rate
        { NBiquad::highPass, 15360.0, 32000.0, 1.0 },     // 0.48 x the sample rate: not limited
        { NBiquad::lowPass, 21609.0, 44100.0, 2.5 },      // exactly 0.49 x the sample rate
    };
    for (const auto& c : cases)
    {
        NBiquad filter;
        filter.design (c.type, c.cutoff, c.sampleRate, c.q);
        const Coefficients e = bilinearSection (c.type, c.cutoff, c.sampleRate, c.q);
        const auto actual = coefficientsOf (filter);
        const double expected[] = { e.b0, e.b1, e.b2, e.a1, e.a2 };
        // The tolerance is absolute up to a magnitude of 1 and relative above it, so an a1 close
        // to -2 is allowed about 4e-6.
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR (actual[i], expected[i], 2e-6 * std::max (1.0, std::abs (expected[i])))
                << "type " << c.type << " cutoff " << c.cutoff << " at " << c.sampleRate << " coefficient " << i;
    }
}

TEST (NBiquad, QuarterSampleRateDesignHasExactThirds)
{
    // Here k = 1 and Q = 1, so the norm is 1 + 1 + 1 = 3. The outer coefficients become 1/3, the
    // middle one plus or minus 2/3, a1 = 2 (1 - 1) / 3 = 0 and a2 = (1 - 1 + 1) / 3 = 1/3.
    NBiquad lowPass, highPass;
    lowPass.design (NBiquad::lowPass, 11025.0, 44100.0, 1.0);
    highPass.design (NBiquad::highPass, 11025.0, 44100.0, 1.0);
    const float third = 1.0f / 3.0f;
    const std::array<float, 5> lowExpected { third, 2 * third, third, 0.0f, third };
    const std::array<float, 5> highExpected { third, -2 * third, third, 0.0f, third };
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_NEAR (coefficientsOf (lowPass)[i], lowExpected[i], 1e-7f) << i;
        EXPECT_NEAR (coefficientsOf (highPass)[i], highExpected[i], 1e-7f) << i;
    }
}

struct ResponseCase
{
    int type;
    double frequencyRatio;   // of the cutoff
    double handValueDb;      // NaN where only the derived value is checked
};

TEST (NBiquad, MeasuredResponseOfASineAroundTheCutoff)
{
    constexpr double cutoff = 1000.0, sampleRate = 44100.0;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // The 1.25 dB follows from w^2 = 0.5: the denominator is sqrt(0.25 + 0.5) = 0.866, a gain of
    // 1.155. The high pass mirrors this at w^2 = 2, where 2 / sqrt(1 + 2) is again 1.155.
    const ResponseCase cases[] = {
        { NBiquad::lowPass, 0.7071, 1.25 },   // the resonance peak of Q 1, just below the cutoff
        { NBiquad::lowPass, 1.0, 0.0 },       // Q 1: unity gain at the cutoff
        { NBiquad::lowPass, 0.1, nan },
        { NBiquad::lowPass, 10.0, nan },
        { NBiquad::highPass, 1.4142, 1.25 },  // the high pass peaks just above it
        { NBiquad::highPass, 1.0, 0.0 },
        { NBiquad::highPass, 0.1, nan },
        { NBiquad::highPass, 10.0, nan },
    };
    for (const auto& c : cases)
    {
        const double frequency = cutoff * c.frequencyRatio;
        const double measured = measuredGainDb (c.type, cutoff, sampleRate, frequency);
        EXPECT_NEAR (measured, bilinearGainDb (c.type, cutoff, sampleRate, 1.0, frequency), 0.05)
            << "type " << c.type << " at " << frequency << " Hz";
        // A comparison with NaN can't succeed, so rows without a hand value must skip this check.
        if (! std::isnan (c.handValueDb))
        {
            EXPECT_NEAR (measured, c.handValueDb, 0.05) << "type " << c.type << " at " << frequency << " Hz";
        }
    }
}

TEST (NBiquad, RedesignLeavesTheStateUntouched)
{
    NBiquad filter;
    filter.design (NBiquad::lowPass, 500.0, 44100.0, 1.0);
    for (float x : { 0.5f, -0.25f, 1.0f })
        filter.process (x);
    const std::array<float, 4> before { filter.y1, filter.y2, filter.x1, filter.x2 };
    // Type, cutoff, sample rate and Q all change at once, yet the history must stay bit-identical,
    // so that a redesign in mid-signal continues from the samples already heard.
    filter.design (NBiquad::highPass, 5000.0, 48000.0, 0.5);
    EXPECT_EQ ((std::array<float, 4> { filter.y1, filter.y2, filter.x1, filter.x2 }), before);
    EXPECT_EQ (filter.x1, 1.0f);
    EXPECT_EQ (filter.x2, -0.25f);
}

TEST (NBiquad, UnusableDesignKeepsThePreviousCoefficients)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // Each row spoils one parameter and leaves the other three usable, so a failure points at the
    // check for that parameter.
    const DesignCase cases[] = {
        { 2, 1000.0, 44100.0, 1.0 },    // no such type
        { -1, 1000.0, 44100.0, 1.0 },
        { NBiquad::lowPass, 0.0, 44100.0, 1.0 },
        { NBiquad::lowPass, -20.0, 44100.0, 1.0 },
        { NBiquad::lowPass, nan, 44100.0, 1.0 },
        { NBiquad::highPass, 1000.0, 0.0, 1.0 },
        { NBiquad::highPass, 1000.0, infinity, 1.0 },
        { NBiquad::highPass, 1000.0, 44100.0, 0.0 },
        { NBiquad::highPass, 1000.0, 44100.0, nan },
    };
    for (const auto& c : cases)
    {
        NBiquad filter;
        filter.design (NBiquad::lowPass, 2000.0, 44100.0, 1.0);
        const auto before = coefficientsOf (filter);
        filter.design (c.type, c.cutoff, c.sampleRate, c.q);
        // Exact equality also catches a design that writes some coefficients before it gives up.
        EXPECT_EQ (coefficientsOf (filter), before)
            << "type " << c.type << " cutoff " << c.cutoff << " at " << c.sampleRate << " Q " << c.q;
    }
}

TEST (NBiquadRegression, CutoffAtOrAboveHalfTheSampleRateStaysStable)
{
    // Unlimited, the tangent turns negative above half the sample rate. For 20000 Hz at 32000 Hz
    // it is -2.414, which in bilinearSection gives a2 = 9.243 / 4.414 = 2.09, well outside the
    // stable range.
    const DesignCase cases[] = {
        { NBiquad::lowPass, 20000.0, 32000.0, 1.0 },   // the top cutoff at a 32 kHz host
        { NBiquad::highPass, 20000.0, 32000.0, 1.0 },
        { NBiquad::lowPass, 22050.0, 44100.0, 1.0 },   // exactly half the sample rate
        { NBiquad::highPass, 22050.0, 44100.0, 1.0 },
        { NBiquad::lowPass, 16000.0, 32000.0, 1.0 },
        { NBiquad::lowPass, 20000.0, 22050.0, 1.0 },
    };
    for (const auto& c : cases)
    {
        NBiquad filter, limit;
        filter.design (c.type, c.cutoff, c.sampleRate, c.q);
        // Every cutoff in the table lies above 0.49 x its sample rate, so it must give the same
        // coefficients as that limit itself, for example 15680 Hz at 32000 Hz.
        limit.design (c.type, 0.49 * c.sampleRate, c.sampleRate, c.q);
        EXPECT_EQ (coefficientsOf (filter), coefficientsOf (limit)) << c.cutoff << " at " << c.sampleRate;
        EXPECT_TRUE (isStable (filter)) << c.cutoff << " at " << c.sampleRate;

        TestNoise noise;
        float largest = 0.0f;
        for (int n = 0; n < 200000; ++n)
        {
            const float y = filter.process (noise.next());
            // NaN needs the explicit test, since std::max (largest, NaN) would return largest and
            // hide it. Once infinity is stored, later finite samples can't lower it.
            largest = std::isfinite (y) ? std::max (largest, std::abs (y)) : std::numeric_limits<float>::infinity();
        }
        EXPECT_LT (largest, 20.0f) << c.cutoff << " at " << c.sampleRate;
    }
}

TEST (NBiquad, RedesignWhileProcessingKeepsTheOutputFinite)
{
    NBiquad filter;
    filter.design (NBiquad::lowPass, 3000.0, 44100.0, 1.0);
    std::atomic<bool> done { false };
    std::thread designer ([&] {
        // Low and high pass at one cutoff share a1 and a2, so any mix of the two stays stable.
        for (int i = 0; i < 20000; ++i)
            filter.design (i % 2, 3000.0, 44100.0, 1.0);
        done = true;
    });
    TestNoise noise;
    // The result is gathered here and checked after the join, because leaving the test with the
    // thread still joinable would terminate the program.
    bool allFinite = true;
    while (! done)
        allFinite = allFinite && std::isfinite (filter.process (noise.next()));
    designer.join();
    EXPECT_TRUE (allFinite);
}
