#include "engine/NInstrument.h"
#include "instrument/NGroup.h"
#include "instrument/NZone.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
struct ZoneValues
{
    float attack, decay, release, sustain, left, right, gain;
};

struct RecomputeCase
{
    const char* name;
    std::function<void (NZoneSettings&, NGroupSettings&)> prepare;
    float sampleRate;
    ZoneValues expected;
};

void PrintTo (const RecomputeCase& c, std::ostream* os)
{
    *os << c.name;
}


// Coefficients of common times at 44100 Hz: 1 - e^(-1 / (ms * 44.1)).
constexpr float oneMs = 0.022420575f;
constexpr float twentyMs = 0.0011331444f;
constexpr float hundredMs = 0.00022673166f;

const RecomputeCase recomputeCases[] = {
    { "ZeroRecordPlaysAtOnceAndReleasesInOneMillisecond", [] (NZoneSettings&, NGroupSettings&) {}, 44100.0f,
      { 1.0f, 0.0f, oneMs, 1.0f, 1.0f, 1.0f, 1.0f } },
    { "GroupScalesTheAttackTime", [] (NZoneSettings& z, NGroupSettings& g) { z.attackTime = 10.0f; g.attackScale = 2.0f; }, 44100.0f,
      { twentyMs, 0.0f, oneMs, 1.0f, 1.0f, 1.0f, 1.0f } },
    { "OneShotKeepsAZeroReleaseAtZero", [] (NZoneSettings& z, NGroupSettings&) { z.loopMode = NLoopMode::oneShot; }, 44100.0f,
      { 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f } },
    { "SustainBelowZeroGivesAZeroDecayOneMillisecond", [] (NZoneSettings& z, NGroupSettings&) { z.sustainLevel = -6.0f; }, 44100.0f,
      { 1.0f, oneMs, oneMs, 0.50118723f, 1.0f, 1.0f, 1.0f } },
    { "SustainScaleOffsetIsCappedAtZeroDecibels", [] (NZoneSettings& z, NGroupSettings& g) { z.sustainLevel = -6.0f; g.sustainScale = 1.5f; }, 44100.0f,
      { 1.0f, 0.0f, oneMs, 1.0f, 1.0f, 1.0f, 1.0f } },
    { "GroupVolumeAtMinusThirtySilences", [] (NZoneSettings&, NGroupSettings& g) { g.groupVolume = -30.0f; }, 44100.0f,
      { 1.0f, 0.0f, oneMs, 1.0f, 1.0f, 1.0f, 0.0f } },
    { "GroupVolumeJustAboveMinusThirtySounds", [] (NZoneSettings&, NGroupSettings& g) { g.groupVolume = -29.9f; }, 44100.0f,
      { 1.0f, 0.0f, oneMs, 1.0f, 1.0f, 1.0f, 0.03198895f } },
    { "ZoneAndGroupVolumesAdd", [] (NZoneSettings& z, NGroupSettings& g) { z.zoneVolume = -6.0f; g.groupVolume = 3.0f; }, 44100.0f,
      { 1.0f, 0.0f, oneMs, 1.0f, 1.0f, 1.0f, 0.70794578f } },
    { "PanSumIsLimitedToFullRight", [] (NZoneSettings& z, NGroupSettings& g) { z.zonePan = 0.8f; g.groupPan = 0.5f; }, 44100.0f,
      { 1.0f, 0.0f, oneMs, 1.0f, 0.0f, 1.0f, 1.0f } },
    { "PanLeftAttenuatesTheRight", [] (NZoneSettings& z, NGroupSettings&) { z.zonePan = -0.25f; }, 44100.0f,
      { 1.0f, 0.0f, oneMs, 1.0f, 1.0f, 0.75f, 1.0f } },
    { "ReleaseFollowsTheSampleRate", [] (NZoneSettings& z, NGroupSettings&) { z.releaseTime = 100.0f; }, 48000.0f,
      { 1.0f, 0.0f, 0.00020831163f, 1.0f, 1.0f, 1.0f, 1.0f } },
    { "GroupScalesDecayAndRelease", [] (NZoneSettings& z, NGroupSettings& g) { z.decayTime = 10.0f; z.releaseTime = 50.0f; g.decayScale = 2.0f; g.releaseScale = 2.0f; }, 44100.0f,
      { 1.0f, twentyMs, hundredMs, 1.0f, 1.0f, 1.0f, 1.0f } },
};

class ZoneRecompute : public ::testing::TestWithParam<RecomputeCase>
{
};
}

TEST_P (ZoneRecompute, DerivedValues)
{
    const auto& c = GetParam();
    NInstrument engine;
    engine.setSampleRate (c.sampleRate);
    NGroup& group = *engine.groupAt (0);
    auto zone = std::make_unique<NZone> (engine);
    c.prepare (zone->settings, group.settings);
    NZone& z = *zone;
    group.addZone (std::move (zone));

    EXPECT_FLOAT_EQ (z.attackCoefficient.load(), c.expected.attack);
    EXPECT_FLOAT_EQ (z.decayCoefficient.load(), c.expected.decay);
    EXPECT_FLOAT_EQ (z.releaseCoefficient.load(), c.expected.release);
    EXPECT_FLOAT_EQ (z.sustainGain.load(), c.expected.sustain);
    EXPECT_FLOAT_EQ (z.leftPanGain.load(), c.expected.left);
    EXPECT_FLOAT_EQ (z.rightPanGain.load(), c.expected.right);
    EXPECT_NEAR (z.zoneGain.load(), c.expected.gain, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P (Cases, ZoneRecompute, ::testing::ValuesIn (recomputeCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (ZoneWithoutGroup, TakesNeutralGroupValues)
{
    NInstrument engine;
    NZone zone (engine);
    zone.settings.attackTime = 20.0f;
    zone.settings.zonePan = 0.5f;
    zone.recomputeZone();
    EXPECT_FLOAT_EQ (zone.attackCoefficient.load(), twentyMs);
    EXPECT_FLOAT_EQ (zone.leftPanGain.load(), 0.5f);
    EXPECT_FLOAT_EQ (zone.zoneGain.load(), 1.0f);
}

TEST (ZoneRecomputeByEngine, SampleRateChangeRecomputesUnlessBusy)
{
    NInstrument engine;
    NGroup& group = *engine.groupAt (0);
    auto zone = std::make_unique<NZone> (engine);
    zone->settings.releaseTime = 100.0f;
    NZone& z = *zone;
    group.addZone (std::move (zone));
    ASSERT_FLOAT_EQ (z.releaseCoefficient.load(), hundredMs);

    engine.setBusy (true);
    engine.setSampleRate (48000.0f);
    EXPECT_FLOAT_EQ (z.releaseCoefficient.load(), hundredMs);

    engine.setBusy (false);
    engine.setSampleRate (48000.0f);
    EXPECT_FLOAT_EQ (z.releaseCoefficient.load(), 0.00020831163f);
    EXPECT_FLOAT_EQ (engine.getSampleRate(), 48000.0f);
    EXPECT_FLOAT_EQ (engine.getLfo().sampleRate(), 48000.0f);

    engine.setSampleRate (0.0f);
    EXPECT_FLOAT_EQ (engine.getLfo().sampleRate(), 44100.0f);
}
