#include "NamedCases.h"
#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace voicetest;

namespace
{
// The value of the constant sounds below, exact in every sample format.
constexpr float level = 0.0625f;

// Samples until the first sample that plays the sound at full level (-1 for never).
int firstFullSample (const Played& played)
{
    for (size_t n = 0; n < played.left.size(); ++n)
        if (played.left[n] == level)
            return static_cast<int> (n);
    return -1;
}

// The curves cross their end points after 0.994 time constants: a tolerance of 1 %, and
// of one sample for short times.
double withinOnePercent (int samples)
{
    return std::max (1.0, 0.01 * samples);
}

struct AttackCase
{
    float attackMs;
    int expectedSamples;   // one time constant at 44100 Hz
};

class VoiceAttack : public ::testing::TestWithParam<AttackCase>
{
};
}

TEST_P (VoiceAttack, ReachesFullLevelInTheAttackTime)
{
    const auto& c = GetParam();
    VoiceRig rig;
    NZone& zone = rig.addZone (constant (20000, level));
    zone.settings.attackTime = c.attackMs;
    zone.recomputeZone();
    ASSERT_TRUE (rig.voice().start (&zone, 60, 127, 0));

    const Played played = play (rig.voice(), 10000);
    EXPECT_NEAR (firstFullSample (played), c.expectedSamples - 1, withinOnePercent (c.expectedSamples));
    for (size_t n = 1; n < played.left.size(); ++n)
        ASSERT_GE (played.left[n], played.left[n - 1]) << "sample " << n;
}

INSTANTIATE_TEST_SUITE_P (Table, VoiceAttack,
                          ::testing::Values (AttackCase { 0.0f, 1 }, AttackCase { 1.0f, 44 }, AttackCase { 10.0f, 441 },
                                             AttackCase { 100.0f, 4410 }));

namespace
{
enum class Ending
{
    release,
    kill,
    steal
};

struct ReleaseCase
{
    const char* name;
    float releaseMs;
    int32_t loopMode;
    Ending ending;
    int expectedSamples;   // samples that still sound after the release starts
};

const ReleaseCase releaseCases[] = {
    { "ReleaseTakesTheReleaseTime", 10.0f, NLoopMode::noLoop, Ending::release, 441 },
    { "LongRelease", 100.0f, NLoopMode::forwardLoop, Ending::release, 4410 },
    { "ReleaseTimeZeroCountsAsOneMillisecond", 0.0f, NLoopMode::noLoop, Ending::release, 44 },
    { "KillFadesInAbout44Samples", 500.0f, NLoopMode::noLoop, Ending::kill, 44 },
    { "StealFadesInAbout44Samples", 500.0f, NLoopMode::forwardLoop, Ending::steal, 44 },
    { "OneShotWithoutReleaseEndsAtOnceOnRelease", 0.0f, NLoopMode::oneShot, Ending::release, 0 },
    { "OneShotWithoutReleaseEndsAtOnceOnKill", 0.0f, NLoopMode::oneShot, Ending::kill, 0 },
    { "OneShotWithoutReleaseEndsAtOnceOnSteal", 0.0f, NLoopMode::oneShot, Ending::steal, 0 },
};

class VoiceRelease : public ::testing::TestWithParam<ReleaseCase>
{
};
}

TEST_P (VoiceRelease, EndsInTheReleaseTime)
{
    const auto& c = GetParam();
    VoiceRig rig;
    NZone& zone = rig.addZone (constant (40000, level));
    zone.settings.releaseTime = c.releaseMs;
    zone.settings.loopMode = c.loopMode;
    zone.settings.loopStart = 100;
    zone.settings.loopEnd = 30000;
    zone.recomputeZone();
    NVoice& voice = rig.voice();
    ASSERT_TRUE (voice.start (&zone, 60, 127, 0));
    ASSERT_EQ (play (voice, 10).audible, 10);

    switch (c.ending)
    {
        case Ending::release: voice.release(); break;
        case Ending::kill: voice.kill(); break;
        case Ending::steal: voice.steal(); break;
    }
    EXPECT_TRUE (voice.isReleasing() || ! voice.isActive());

    const Played played = play (voice, 10000);
    EXPECT_NEAR (played.audible, c.expectedSamples, withinOnePercent (c.expectedSamples));
    EXPECT_FALSE (voice.isActive());
    for (int n = 1; n < played.audible; ++n)
        ASSERT_LT (played.left[static_cast<size_t> (n)], played.left[static_cast<size_t> (n - 1)]) << "sample " << n;
}

INSTANTIATE_TEST_SUITE_P (Table, VoiceRelease, ::testing::ValuesIn (releaseCases), CaseName());

TEST (VoiceDecay, ApproachesTheSustainLevelWithTheDecayTimeAsTimeConstant)
{
    VoiceRig rig;
    NZone& zone = rig.addZone (constant (40000, level));
    zone.settings.decayTime = 10.0f;
    zone.settings.sustainLevel = -12.0f;
    zone.recomputeZone();
    ASSERT_TRUE (rig.voice().start (&zone, 60, 127, 0));

    const Played played = play (rig.voice(), 20000);
    const double sustain = std::pow (10.0, -12.0 / 20.0);
    EXPECT_EQ (played.left[0], level);   // instant attack
    EXPECT_NEAR (played.left[441] / level, sustain + (1.0 - sustain) / std::exp (1.0), 2e-3);
    EXPECT_NEAR (played.left[19999] / level, sustain, 1e-4);
}

TEST (VoiceDecay, ReleaseStartsFromTheCurrentLevelDuringTheAttack)
{
    VoiceRig rig;
    NZone& zone = rig.addZone (constant (40000, level));
    zone.settings.attackTime = 100.0f;
    zone.settings.releaseTime = 10.0f;
    zone.recomputeZone();
    NVoice& voice = rig.voice();
    ASSERT_TRUE (voice.start (&zone, 60, 127, 0));
    const Played attack = play (voice, 441);
    voice.release();
    const Played release = play (voice, 1000);

    EXPECT_LT (release.left[0], attack.left[440]);
    EXPECT_GT (release.left[0], 0.9f * attack.left[440]);
    EXPECT_LT (release.audible, 441);
}

namespace
{
struct VelocityCase
{
    const char* name;
    int32_t curve;
    int32_t rangeLow;
    int32_t rangeHigh;
    uint8_t velocity;
    double expectedDb;
};

constexpr int32_t int32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t int32Max = std::numeric_limits<int32_t>::max();

const VelocityCase velocityCases[] = {
    { "StrongFullVelocityIsZeroDb", NVelocityCurve::strong, -48, 0, 127, 0.0 },
    { "StrongHalfVelocity", NVelocityCurve::strong, -48, 0, 64, 64.0 / 127.0 * 48.0 - 48.0 },
    { "StrongZeroVelocityIsTheRangeFloor", NVelocityCurve::strong, -48, 0, 0, -48.0 },
    { "NormalFullVelocityIsZeroDb", NVelocityCurve::normal, -48, 0, 127, 0.0 },
    { "NormalVelocity100", NVelocityCurve::normal, -48, 0, 100, -4.0 },
    { "NormalVelocity64", NVelocityCurve::normal, -48, 0, 64, -11.84 },
    { "NormalZeroVelocity", NVelocityCurve::normal, -48, 0, 0, 3.0 / 300.0 * 48.0 - 48.0 },
    { "WeakVelocity64", NVelocityCurve::weak, -48, 0, 64, 0.138532 * 48.0 - 48.0 },
    { "UnknownCurveIsWeak", 7, -48, 0, 64, 0.138532 * 48.0 - 48.0 },
    { "WideRangeTopIsPlus30Db", NVelocityCurve::strong, -60, -30, 127, 30.0 },
    { "WideRangeBottomIsMinus60Db", NVelocityCurve::strong, -60, -30, 0, -60.0 },
    { "NarrowRange", NVelocityCurve::strong, -12, 0, 0, -12.0 },
    // Ranges from a file that would overflow the sum are limited to +-144 dB.
    { "VelocityRangeOverflowIsLimitedLow", NVelocityCurve::strong, int32Min, int32Min, 127, 144.0 },
    { "VelocityRangeOverflowIsLimitedHigh", NVelocityCurve::strong, int32Max, int32Max, 0, 144.0 },
    { "VelocityRangeOverflowMixedSigns", NVelocityCurve::strong, int32Min, int32Max, 127, -144.0 },
};

class VoiceVelocity : public ::testing::TestWithParam<VelocityCase>
{
};
}

TEST_P (VoiceVelocity, GainFollowsTheCurveAndRange)
{
    const auto& c = GetParam();
    VoiceRig rig;
    rig.engine.settings.velocityCurve = c.curve;
    rig.engine.settings.velocityRangeLow = c.rangeLow;
    rig.engine.settings.velocityRangeHigh = c.rangeHigh;
    NZone& zone = rig.addZone (constant (1000, level));
    ASSERT_TRUE (rig.voice().start (&zone, 60, c.velocity, 0));

    const Played played = play (rig.voice(), 200);
    for (const float value : { played.left[0], played.left[199], played.right[199] })
    {
        ASSERT_TRUE (std::isfinite (value));
        EXPECT_NEAR (decibels (value / level), c.expectedDb, 0.011);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, VoiceVelocity, ::testing::ValuesIn (velocityCases), CaseName());

TEST (VoiceVelocity, IgnoredVelocityStartsScaledAndSmoothsToFullGain)
{
    VoiceRig rig;
    rig.engine.settings.velocityCurve = NVelocityCurve::strong;
    NZone& zone = rig.addZone (constant (1000, level));
    zone.settings.ignoreVelocity = 1;
    ASSERT_TRUE (rig.voice().start (&zone, 60, 64, 0));

    const Played played = play (rig.voice(), 200);
    const double scaled = std::pow (10.0, (64.0 / 127.0 * 48.0 - 48.0) / 20.0);
    EXPECT_NEAR (played.left[0] / level, scaled + 0.01, 1e-3);
    int smoothed = 0;
    while (played.left[static_cast<size_t> (smoothed)] != level)
        ++smoothed;
    EXPECT_NEAR (smoothed, (1.0 - scaled) / 0.01, 1.0);
}

namespace
{
struct GainCase
{
    const char* name;
    float zoneVolume;
    float zonePan;
    float groupVolume;
    float groupPan;
    double expectedLeft;
    double expectedRight;
};

const GainCase gainCases[] = {
    { "Unity", 0, 0, 0, 0, 1.0, 1.0 },
    { "ZoneAndGroupVolumeAdd", -6, 0, -6, 0, std::pow (10.0, -0.6), std::pow (10.0, -0.6) },
    { "ZonePanLeftSilencesTheRight", 0, -1, 0, 0, 1.0, 0.0 },
    { "GroupPanHalfRight", 0, 0, 0, 0.5f, 0.5, 1.0 },
    { "PansAddAndAreLimited", 0, 0.8f, 0, 0.8f, 0.0, 1.0 },
    { "GroupVolumeMinus30SilencesTheGroup", 20, 0, -30, 0, 0.0, 0.0 },
};

class VoiceGain : public ::testing::TestWithParam<GainCase>
{
};
}

TEST_P (VoiceGain, AppliesZoneAndGroupGainAndBalance)
{
    const auto& c = GetParam();
    VoiceRig rig;
    const Signal left = constant (1000, level);
    NZone& zone = rig.addZone (left, 44100, &left);
    zone.settings.zoneVolume = c.zoneVolume;
    zone.settings.zonePan = c.zonePan;
    rig.group->settings.groupVolume = c.groupVolume;
    rig.group->settings.groupPan = c.groupPan;
    rig.engine.recomputeGroup (*rig.group);
    ASSERT_TRUE (rig.voice().start (&zone, 60, 127, 0));

    const Played played = play (rig.voice(), 10);
    EXPECT_NEAR (played.left[9] / level, c.expectedLeft, 1e-5);
    EXPECT_NEAR (played.right[9] / level, c.expectedRight, 1e-5);
}

INSTANTIATE_TEST_SUITE_P (Table, VoiceGain, ::testing::ValuesIn (gainCases), CaseName());

TEST (VoiceGain, ChangedZoneGainIsSmoothedBy001PerSample)
{
    VoiceRig rig;
    NZone& zone = rig.addZone (constant (1000, level));
    ASSERT_TRUE (rig.voice().start (&zone, 60, 127, 0));
    play (rig.voice(), 5);

    rig.group->settings.groupVolume = -30.0f;
    rig.engine.recomputeGroup (*rig.group);
    const Played played = play (rig.voice(), 200);
    EXPECT_NEAR (played.left[0] / level, 0.99, 1e-5);
    EXPECT_NEAR (played.left[49] / level, 0.5, 1e-4);
    EXPECT_GT (played.left[97], 0.0f);
    EXPECT_EQ (played.left[100], 0.0f);
}
