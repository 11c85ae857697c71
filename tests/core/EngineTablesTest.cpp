#include "engine/NTables.h"
#include "instrument/NInstrumentSettings.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (EngineTables, PitchTableSpansTwoOctavesEitherWayInCents)
{
    EXPECT_FLOAT_EQ (PitchTable[0], 0.25f);
    EXPECT_FLOAT_EQ (PitchTable[1200], 0.5f);
    EXPECT_FLOAT_EQ (PitchTable[2400], 1.0f);
    EXPECT_FLOAT_EQ (PitchTable[2500], 1.0594631f);
    EXPECT_FLOAT_EQ (PitchTable[3600], 2.0f);
    EXPECT_FLOAT_EQ (PitchTable[4800], 4.0f);
}

TEST (EngineTables, GainTableSpansMinusSixtyToZeroDecibels)
{
    EXPECT_FLOAT_EQ (GainTable[0], 0.001f);
    EXPECT_FLOAT_EQ (GainTable[3000], 0.031622777f);
    EXPECT_FLOAT_EQ (GainTable[4000], 0.1f);
    EXPECT_FLOAT_EQ (GainTable[5400], 0.50118723f);
    EXPECT_FLOAT_EQ (GainTable[6000], 1.0f);
}

TEST (EngineTables, VelocityCurveRows)
{
    const auto& normal = VelocityCurves[NVelocityCurve::normal];
    const auto& weak = VelocityCurves[NVelocityCurve::weak];
    const auto& strong = VelocityCurves[NVelocityCurve::strong];

    EXPECT_FLOAT_EQ (normal[0], 0.01f);
    EXPECT_FLOAT_EQ (normal[25], 127.0f / 300.0f);
    EXPECT_FLOAT_EQ (normal[64], 226.0f / 300.0f);
    EXPECT_FLOAT_EQ (normal[127], 1.0f);

    EXPECT_FLOAT_EQ (weak[0], 0.0f);
    EXPECT_FLOAT_EQ (weak[1], 0.00012207f);
    EXPECT_FLOAT_EQ (weak[64], 0.138532f);
    EXPECT_FLOAT_EQ (weak[126], 0.875244f);
    EXPECT_FLOAT_EQ (weak[127], 1.0f);

    EXPECT_FLOAT_EQ (strong[0], 0.0f);
    EXPECT_FLOAT_EQ (strong[64], 64.0f / 127.0f);
    EXPECT_FLOAT_EQ (strong[127], 1.0f);

    for (int velocity = 1; velocity < 128; ++velocity)
        for (const auto* row : { &normal, &weak, &strong })
            EXPECT_GE ((*row)[velocity], (*row)[velocity - 1]) << "velocity " << velocity;
}

TEST (EngineTables, VelocityCurveOutsideTheThreeSelectsWeak)
{
    for (int32_t curve : { NVelocityCurve::normal, NVelocityCurve::weak, NVelocityCurve::strong })
        EXPECT_EQ (&velocityCurveRow (curve), &VelocityCurves[curve]);
    for (int selection : { -1, 3, 99 })
        EXPECT_EQ (&velocityCurveRow (selection), &VelocityCurves[NVelocityCurve::weak]) << "velocityCurve " << selection;
}

struct LookupCase
{
    float argument;
    float expected;
};

TEST (EngineTables, SemitoneRatioUsesTheTableWithinTwoOctavesAndComputesOutside)
{
    const LookupCase cases[] = {
        { 0.0f, 1.0f },
        { 12.0f, 2.0f },
        { -12.0f, 0.5f },
        { 24.0f, 4.0f },
        { -24.0f, 0.25f },
        { 0.015625f, PitchTable[2401] },    // 1.5625 cents: truncated toward zero
        { -0.015625f, PitchTable[2399] },   // -1.5625 cents: toward zero, not down
        { 25.0f, 4.2378524f },
        { -36.0f, 0.125f },
        { 36.0f, 8.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (semitoneRatio (c.argument), c.expected) << c.argument << " semitones";
}

TEST (EngineTables, DecibelGainUsesTheTableFromMinusSixtyToZeroAndComputesOutside)
{
    const LookupCase cases[] = {
        { 0.0f, 1.0f },
        { -60.0f, 0.001f },
        { -20.0f, 0.1f },
        { -0.015625f, GainTable[5999] },     // truncated toward zero
        { -59.984375f, GainTable[2] },
        { 6.0f, 1.9952623f },
        { -80.0f, 0.0001f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (decibelGain (c.argument), c.expected) << c.argument << " dB";
}
