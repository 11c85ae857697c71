// The volume envelope of imported zones: the engine's curves (attack, exponential decay,
// release reaching silence at its time) set so that the level follows a SoundFont player's,
// whose hold holds, whose decay and release fall linearly in decibels, 96 dB over their times.
#include "SoundFontImportFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace sf2test;
using testing::Contains;
using testing::StartsWith;

namespace
{
constexpr double rate = 44100.0;

// Timecents of a time in milliseconds.
int timecents (double milliseconds)
{
    return static_cast<int> (std::lround (1200.0 * std::log2 (milliseconds / 1000.0)));
}

// Milliseconds the engine's release (its coefficient from releaseTime, level - (level +
// 0.5873016) x coefficient each sample) takes to fall by decibels from level start.
double engineReleaseFall (float releaseTime, double start, double decibels)
{
    const double coefficient = 1.0 - std::exp (-1.0 / (releaseTime * rate / 1000.0));
    const double target = start * std::pow (10.0, -decibels / 20.0);
    double level = start;
    long samples = 0;
    while (level > target)
    {
        level -= (level + 0.5873016) * coefficient;
        ++samples;
    }
    return samples * 1000.0 / rate;
}
} // namespace

// Drum kits' toms hold their level for longer than their samples last, then decay in a
// millisecond; played without the hold they were a 20 ms click.
TEST_F (SoundFontImport, HoldLongerThanTheSamplePlaysItWhole)
{
    const auto result = import (singleZoneFont ({ gen (sf2::holdVolEnv, timecents (8000)), gen (sf2::sustainVolEnv, 1000) }, 4410));
    ASSERT_TRUE (result.written) << result.error;
    EXPECT_FLOAT_EQ (zone (0, 0).decayTime, 0.0f);
    EXPECT_FLOAT_EQ (zone (0, 0).sustainLevel, 0.0f);
    EXPECT_THAT (result.notes, testing::Each (testing::Not (testing::HasSubstr ("holdVolEnv"))));
}

TEST_F (SoundFontImport, HoldShorterThanTheSampleIsDrawnIntoTheDecayMeetingTheFontTenDecibelsDown)
{
    const auto result = import (singleZoneFont ({ gen (sf2::holdVolEnv, timecents (100)), gen (sf2::decayVolEnv, timecents (1000)),
                                                  gen (sf2::sustainVolEnv, 1000), gen (sf2::sampleModes, 1) }, 44100));
    ASSERT_TRUE (result.written) << result.error;
    const auto& z = zone (0, 0);
    EXPECT_FLOAT_EQ (z.sustainLevel, -96.0f);
    const double sustain = std::pow (10.0, z.sustainLevel / 20.0), tenDown = std::pow (10.0, -0.5);
    const double tenDownAfter = z.decayTime * std::log ((1.0 - sustain) / (tenDown - sustain));
    EXPECT_NEAR (tenDownAfter, 100.0 + 1000.0 * 10.0 / 96.0, 0.5);
    EXPECT_THAT (result.notes, Contains ("played differently: holdVolEnv, drawn into the decay (1 zone)"));
}

// Sustained presets took 2 to 2.6 times a SoundFont player's time to fall 40 dB after
// note-off; from a low level (a sustain, or a cymbal on its way down) the release ended too
// soon. The fall is matched from the level a half-second note has at its note-off.
TEST_F (SoundFontImport, ReleaseFallsFortyDecibelsFromTheLevelAtNoteOffWhenTheFontsDoes)
{
    struct Case
    {
        double releaseMilliseconds;
        int sustainCentibels;
        double decayMilliseconds;
        double fall;   // dB: 40, or what is left above the font's floor 96 dB down
    };
    for (const Case c : { Case { 1000, 0, 50, 40 }, Case { 500, 200, 50, 40 }, Case { 2000, 500, 50, 40 },
                          Case { 1000, 800, 50, 19.2 }, Case { 3000, 1000, 4000, 40 } })
    {
        SCOPED_TRACE (std::to_string (c.releaseMilliseconds) + " ms from " + std::to_string (c.sustainCentibels) + " cB");
        const auto result = import (singleZoneFont ({ gen (sf2::releaseVolEnv, timecents (c.releaseMilliseconds)),
                                                      gen (sf2::decayVolEnv, timecents (c.decayMilliseconds)),
                                                      gen (sf2::sustainVolEnv, c.sustainCentibels), gen (sf2::sampleModes, 1) }));
        ASSERT_TRUE (result.written) << result.error;
        const auto& z = zone (0, 0);
        EXPECT_NEAR (z.sustainLevel, -96.0 * c.sustainCentibels / 1000.0, 1e-4);
        // The engine's decay (Part of the voice): an exponential approach to the sustain gain.
        const double sustain = std::pow (10.0, z.sustainLevel / 20.0);
        const double atNoteOff = sustain + (1.0 - sustain) * std::exp (-500.0 / z.decayTime);
        const double fontFall = c.releaseMilliseconds * c.fall / 96.0;
        EXPECT_NEAR (engineReleaseFall (z.releaseTime, atNoteOff, c.fall), fontFall, fontFall * 0.005);
        EXPECT_THAT (result.notes, Contains (StartsWith ("played differently: releaseVolEnv")));
    }
}

TEST_F (SoundFontImport, DelayIsTakenIntoTheAttackAndSaidSo)
{
    const auto result = import (singleZoneFont ({ gen (sf2::delayVolEnv, timecents (20)), gen (sf2::attackVolEnv, timecents (30)) }));
    ASSERT_TRUE (result.written) << result.error;
    EXPECT_NEAR (zone (0, 0).attackTime, 50.0f, 0.1f);
    EXPECT_THAT (result.notes, Contains ("played differently: delayVolEnv, taken into the attack (1 zone)"));
}
