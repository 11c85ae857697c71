/*
 * Tests the building blocks of a reverb by feeding single impulses through them and comparing the
 * echoes sample by sample. A comb filter must recirculate through a damped feedback loop, an
 * all-pass must repeat at halving levels, and a flush function must turn subnormal numbers into
 * zero. The same impulse helper, fed a subnormal value, shows that both filters apply such
 * flushing inside their delays.
 */
#include "engine/NAllPassFilter.h"
#include "engine/NCombFilter.h"
#include "engine/NDenormal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Below the smallest normal float, about 1.18e-38, but still representable as a subnormal.
constexpr float subnormal = 1.0e-40f;

// The element at index n is the output n samples after the impulse. The filter is taken by
// reference and keeps its state, so each measurement needs a fresh one.
template <typename Filter>
std::vector<float> impulseResponse (Filter& filter, float impulse, int samples)
{
    std::vector<float> out;
    for (int n = 0; n < samples; ++n)
        out.push_back (filter.process (n == 0 ? impulse : 0.0f));
    return out;
}
} // namespace

TEST (NDenormal, FlushesExactlyTheValuesWithZeroExponentBits)
{
    const struct { float in, out; } cases[] = {
        { 0.0f, 0.0f },
        { -0.0f, 0.0f },
        { subnormal, 0.0f },
        { -subnormal, 0.0f },
        { std::numeric_limits<float>::denorm_min(), 0.0f },
        { std::numeric_limits<float>::min(), std::numeric_limits<float>::min() },   // smallest normal
        { -std::numeric_limits<float>::min(), -std::numeric_limits<float>::min() },
        { 1.0f, 1.0f },
        { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity() },
    };
    for (const auto& c : cases)
        EXPECT_EQ (flushDenormal (c.in), c.out) << c.in;
    // NaN is unequal even to itself, so it can't be a row in the table above.
    EXPECT_TRUE (std::isnan (flushDenormal (std::numeric_limits<float>::quiet_NaN())));
}

struct CombCase
{
    int length;
    float feedback;
    float damp;
};

TEST (NCombFilter, ImpulseResponseRecirculatesThroughTheDampedLoop)
{
    const CombCase cases[] = {
        { 10, 0.5f, 0.25f },
        { 7, 0.84f, 0.2f },
        { 1116, 0.868f, 0.4f },
        { 5, 1.0f, 0.0f },   // undamped: a pure recirculating delay
    };
    for (const auto& c : cases)
    {
        NCombFilter comb;
        comb.setLength (c.length);
        comb.setFeedback (c.feedback);
        comb.setDamp (c.damp);
        const int L = c.length;
        // The first echo returns at L unchanged, because damping and feedback act only on what
        // re-enters the loop. With length 10, feedback 0.5 and damp 0.25 the second echo is 0.75 x
        // 0.5 = 0.375 at sample 20, and its smear is 0.75 x 0.25 x 0.5 = 0.09375 at sample 21.
        const auto out = impulseResponse (comb, 1.0f, 2 * L + 2);
        for (int n = 0; n < L; ++n)
            ASSERT_EQ (out[n], 0.0f) << "length " << L << " sample " << n;
        EXPECT_EQ (out[L], 1.0f) << "length " << L;
        for (int n = L + 1; n < 2 * L; ++n)
            ASSERT_EQ (out[n], 0.0f) << "length " << L << " sample " << n;
        EXPECT_FLOAT_EQ (out[2 * L], (1.0f - c.damp) * c.feedback) << "length " << L;
        // The loop's low pass smears the echo into the following sample.
        EXPECT_FLOAT_EQ (out[2 * L + 1], (1.0f - c.damp) * c.damp * c.feedback) << "length " << L;
    }
}

TEST (NCombFilter, LengthIsLimitedToItsMemory)
{
    // Requests are held between 1 and maxLength. The position of the first echo reveals the length
    // in effect: a request of 0 gives silence at sample 0 and the echo at sample 1.
    const struct { int requested, effective; } cases[] = {
        { 0, 1 }, { -5, 1 }, { 5000, NCombFilter::maxLength }, { NCombFilter::maxLength, NCombFilter::maxLength },
    };
    for (const auto& c : cases)
    {
        NCombFilter comb;
        comb.setLength (c.requested);
        const auto out = impulseResponse (comb, 1.0f, c.effective + 1);
        EXPECT_EQ (out[c.effective], 1.0f) << c.requested;
        EXPECT_EQ (out[c.effective - 1], 0.0f) << c.requested;
    }
}

TEST (NCombFilter, DenormalInLoopIsFlushed)
{
    NCombFilter comb;
    comb.setLength (4);
    comb.setFeedback (0.9f);
    comb.setDamp (0.2f);
    // Forty samples are ten trips around the four-sample loop, and even the first echo must
    // already be zero.
    for (float y : impulseResponse (comb, subnormal, 40))
        EXPECT_EQ (y, 0.0f);
}

TEST (NAllPassFilter, ImpulseResponseEchoesAtHalfGain)
{
    for (int length : { 1, 3, 225, 579 })
    {
        NAllPassFilter allPass;
        allPass.setLength (length);
        const auto out = impulseResponse (allPass, 1.0f, 3 * length + 1);
        for (int n = 0; n <= 3 * length; ++n)
        {
            // The input passes straight through inverted, then returns at full level after one
            // length and at half the previous level after each further one. These gains are powers
            // of two, so exact comparison is possible.
            const float expected = n == 0 ? -1.0f
                                 : n == length ? 1.0f
                                 : n == 2 * length ? 0.5f
                                 : n == 3 * length ? 0.25f
                                 : 0.0f;
            ASSERT_EQ (out[n], expected) << "length " << length << " sample " << n;
        }
    }
}

TEST (NAllPassFilter, DenormalInDelayIsFlushed)
{
    NAllPassFilter allPass;
    allPass.setLength (8);
    const auto out = impulseResponse (allPass, subnormal, 17);
    EXPECT_EQ (out[0], -subnormal);   // the direct path is not the delay
    EXPECT_EQ (out[8], 0.0f);
    EXPECT_EQ (out[16], 0.0f);
}
