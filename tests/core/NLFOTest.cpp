/*
 * Tests a table-driven low-frequency oscillator whose 32-bit phase covers one cycle and wraps by
 * itself. The tests follow its chain: a shape fills the table, a rate and sample rate give a
 * signed phase increment, and each call for a value reads the table at the current phase,
 * interpolates, then advances. Rates that fall on exact half table steps make the interpolated
 * values predictable by hand. The final test rewrites shape and rate from another thread during
 * playback.
 */
#include "engine/NLFO.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>

namespace
{
// The tests rely on these values being consecutive from 0: one loops from triangle to exponent,
// another picks shapes with i % 5.
enum Shape { triangle = 0, sine = 1, saw = 2, square = 3, exponent = 4 };

// 44100 / 512 Hz at 44100 Hz: an increment of exactly half a table step (2^23), so the
// values alternate between table entries and midpoints of neighbouring entries.
constexpr float halfStepRate = 86.1328125f;
// The 2^32 phase range over 256 table steps gives 2^24 per step, and this is half of that.
constexpr int32_t halfStep = 1 << 23;

void configure (NLFO& lfo, int shape, float hertz)
{
    lfo.setShape (shape);
    lfo.setRate (hertz);
}
} // namespace

TEST (NLFO, ConstructionIsTriangleAtThreeHertzAt44100)
{
    NLFO lfo;
    EXPECT_EQ (lfo.sampleRate(), 44100.0f);
    EXPECT_EQ (lfo.increment(), 292174);   // trunc(3 * 2^32 / 44100)
    EXPECT_EQ (lfo.phase(), 0u);
    EXPECT_EQ (lfo.tableEntry (64), 1.0f);
    EXPECT_EQ (lfo.tableEntry (192), -1.0f);
    EXPECT_EQ (lfo.output, 0.0f);
}

struct TableCase
{
    int shape;
    int index;
    float expected;
};

TEST (NLFO, TableEntriesOfEveryShape)
{
    // Index 256 is a guard entry that repeats entry 0, so interpolation after entry 255 needs no
    // wrap. The saw rises by 2 / 255 per entry to reach exactly 1 at 255, and the exponent shape
    // mirrors around entry 128, as the equal values at 127 and 129 show.
    const TableCase cases[] = {
        { triangle, 0, 0.0f },     { triangle, 32, 0.5f },      { triangle, 64, 1.0f },
        { triangle, 96, 0.5f },    { triangle, 128, 0.0f },     { triangle, 160, -0.5f },
        { triangle, 192, -1.0f },  { triangle, 255, -1.0f / 64 }, { triangle, 256, 0.0f },
        { sine, 0, 0.0f },         { sine, 32, 0.70710678f },   { sine, 64, 1.0f },
        { sine, 128, 0.0f },       { sine, 192, -1.0f },        { sine, 256, 0.0f },
        { saw, 0, -1.0f },         { saw, 127, -1.0f / 255 },   { saw, 128, 1.0f / 255 },
        { saw, 255, 1.0f },        { saw, 256, -1.0f },
        { square, 0, 1.0f },       { square, 127, 1.0f },       { square, 128, -1.0f },
        { square, 255, -1.0f },    { square, 256, 1.0f },
        { exponent, 0, -1.0f },    { exponent, 1, -0.99087100f }, { exponent, 64, -0.24491866f },
        { exponent, 127, 0.97537792f }, { exponent, 128, 1.0f }, { exponent, 129, 0.97537792f },
        { exponent, 192, -0.24491866f }, { exponent, 255, -0.99087100f }, { exponent, 256, -1.0f },
    };
    for (const auto& c : cases)
    {
        NLFO lfo;
        lfo.setShape (c.shape);
        EXPECT_NEAR (lfo.tableEntry (c.index), c.expected, 1e-6f) << "shape " << c.shape << " index " << c.index;
    }
}

TEST (NLFO, EveryShapeStaysWithinPlusMinusOne)
{
    for (int shape = triangle; shape <= exponent; ++shape)
    {
        NLFO lfo;
        lfo.setShape (shape);
        // The bound is inclusive so that the guard entry is checked too.
        for (int i = 0; i <= NLFO::tableSize; ++i)
        {
            EXPECT_GE (lfo.tableEntry (i), -1.0f) << "shape " << shape << " index " << i;
            EXPECT_LE (lfo.tableEntry (i), 1.0f) << "shape " << shape << " index " << i;
        }
    }
}

TEST (NLFO, UnknownShapeKeepsTheTable)
{
    for (int unknown : { -1, 5, 1000 })
    {
        NLFO lfo;
        // The saw is chosen because its end entries, -1 and 1, differ from those of the initial
        // triangle. Falling back to the default table would therefore be noticed.
        lfo.setShape (saw);
        lfo.setShape (unknown);
        EXPECT_EQ (lfo.tableEntry (0), -1.0f) << unknown;
        EXPECT_EQ (lfo.tableEntry (255), 1.0f) << unknown;
    }
}

struct IncrementCase
{
    float sampleRate;
    float hertz;
    int32_t expected;
};

TEST (NLFO, IncrementIsTruncatedAndLimitedToInt32)
{
    constexpr int32_t highest = std::numeric_limits<int32_t>::max();
    constexpr int32_t lowest = std::numeric_limits<int32_t>::min();
    // At 22050 Hz the increment would be exactly 2^31, one more than int32_t can hold, so it is
    // held at the maximum. Infinity and huge rates end at the limits as well, while NaN gives 0
    // and the oscillator stands still.
    const IncrementCase cases[] = {
        { 44100.0f, 3.0f, 292174 },           // 3 * 2^32 / 44100 = 292174.6
        { 48000.0f, 3.0f, 268435 },           // 268435.5
        { 44100.0f, 172.265625f, 1 << 24 },   // one table step per sample
        { 44100.0f, 0.0f, 0 },
        { 44100.0f, -3.0f, -292174 },         // truncated toward zero, runs backwards
        { 44100.0f, 22050.0f, highest },      // exactly 2^31 would not fit
        { 44100.0f, 1.0e9f, highest },
        { 44100.0f, -1.0e9f, lowest },
        { 1.0e-30f, 3.0f, highest },          // a tiny sample rate
        { 44100.0f, std::numeric_limits<float>::infinity(), highest },
        { 44100.0f, std::numeric_limits<float>::quiet_NaN(), 0 },
    };
    for (const auto& c : cases)
    {
        NLFO lfo;
        // The sample rate has to come first, since setRate computes the increment from the rate in
        // force at that moment.
        lfo.setSampleRate (c.sampleRate);
        lfo.setRate (c.hertz);
        EXPECT_EQ (lfo.increment(), c.expected) << c.hertz << " Hz at " << c.sampleRate;
    }
}

TEST (NLFO, NonPositiveSampleRateMeans44100)
{
    for (float rate : { 0.0f, -48000.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        NLFO lfo;
        // Moving away from 44100 first shows that the unusable rate resets the value instead of
        // merely leaving the constructed one.
        lfo.setSampleRate (96000.0f);
        lfo.setSampleRate (rate);
        EXPECT_EQ (lfo.sampleRate(), 44100.0f) << rate;
    }
    NLFO lfo;
    lfo.setSampleRate (48000.0f);
    EXPECT_EQ (lfo.sampleRate(), 48000.0f);
}

TEST (NLFO, SampleRateChangeTakesEffectAtTheNextSetRate)
{
    NLFO lfo;
    lfo.setSampleRate (48000.0f);
    EXPECT_EQ (lfo.increment(), 292174);
    lfo.setRate (3.0f);
    EXPECT_EQ (lfo.increment(), 268435);
}

TEST (NLFO, ThreeHertzCycleTakes14700Samples)
{
    NLFO lfo;   // triangle, 3 Hz at 44100
    // Both start outside the output range, so the first sample replaces them. The strict
    // comparisons below keep the earliest position of an extreme.
    float highest = -2.0f, lowest = 2.0f;
    int highestAt = -1, lowestAt = -1;
    for (int n = 0; n < 14700; ++n)
    {
        const float v = lfo.nextValue();
        if (v > highest) { highest = v; highestAt = n; }
        if (v < lowest) { lowest = v; lowestAt = n; }
    }
    EXPECT_NEAR (highest, 1.0f, 1e-3f);
    EXPECT_NEAR (lowest, -1.0f, 1e-3f);
    EXPECT_NEAR (highestAt, 3675, 1);
    EXPECT_NEAR (lowestAt, 11025, 1);
    // 14700 x 292174 = 4294957800, which is 9496 below 2^32. The next step therefore wraps to
    // 292174 - 9496 = 282678.
    EXPECT_EQ (lfo.phase(), 14700u * 292174u);   // just short of one cycle
    lfo.nextValue();
    EXPECT_LT (lfo.phase(), 292174u);            // wrapped modulo 2^32
}

struct StepCase
{
    int shape;
    int step;   // in half table steps
    float expected;
};

TEST (NLFO, NextValueInterpolatesBetweenEntries)
{
    const StepCase cases[] = {
        { saw, 0, -1.0f },
        { saw, 1, -1.0f + 1.0f / 255 },   // midway between entries 0 and 1
        { saw, 2, -1.0f + 2.0f / 255 },
        { saw, 510, 1.0f },               // entry 255
        { saw, 511, 0.0f },               // the jump to the guard -1 within one table step
        { saw, 512, -1.0f },              // a full cycle: back to entry 0
        { square, 254, 1.0f },            // entry 127
        { square, 255, 0.0f },            // switching at the half cycle
        { square, 256, -1.0f },           // entry 128
        { square, 511, 0.0f },            // entry 255 towards the guard +1
        { triangle, 129, 0.9921875f },    // between entries 64 and 65
    };
    for (const auto& c : cases)
    {
        NLFO lfo;
        configure (lfo, c.shape, halfStepRate);
        // The expected values hold only if the increment is exact, because any error would add up
        // over as many as 512 steps.
        ASSERT_EQ (lfo.increment(), halfStep);
        // A value is read before the phase advances, so after c.step calls the next one is taken
        // at c.step x 2^23. For the saw at step 511 that is halfway from entry 255 to the guard:
        // (1 - 1) / 2 = 0.
        for (int n = 0; n < c.step; ++n)
            lfo.nextValue();
        EXPECT_NEAR (lfo.nextValue(), c.expected, 1e-6f) << "shape " << c.shape << " step " << c.step;
    }
}

TEST (NLFO, NegativeRateRunsBackwardsThroughTheWrap)
{
    NLFO lfo;
    configure (lfo, saw, -halfStepRate);
    EXPECT_EQ (lfo.nextValue(), -1.0f);
    // The phase steps below 0 and wraps to 2^32 - 2^23, which is table position 255.5. One more
    // step back reaches entry 255.
    EXPECT_EQ (lfo.phase(), 0u - static_cast<uint32_t> (halfStep));
    EXPECT_NEAR (lfo.nextValue(), 0.0f, 1e-6f);   // midway between entry 255 and the guard
    EXPECT_NEAR (lfo.nextValue(), 1.0f, 1e-6f);
}

TEST (NLFO, ShapeAndRateRewrittenWhilePlayingStayWithinRange)
{
    NLFO lfo;
    std::atomic<bool> done { false };
    std::thread writer ([&] {
        for (int i = 0; i < 2000; ++i)
        {
            lfo.setShape (i % 5);
            lfo.setRate (static_cast<float> (i % 300));
        }
        done = true;
    });
    int outOfRange = 0;
    while (! done)
    {
        const float v = lfo.nextValue();
        // Written as a negated range test so that NaN counts as out of range. Mixing entries of
        // two shapes can't leave the range, as every table stays within plus or minus 1.
        if (! (v >= -1.0f && v <= 1.0f))
            ++outOfRange;
    }
    writer.join();
    EXPECT_EQ (outOfRange, 0);
}
