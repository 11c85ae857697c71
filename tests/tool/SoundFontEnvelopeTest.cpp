// The volume envelope of imported zones: the engine's curves (attack, exponential decay,
// release reaching silence at its time) set so that the level follows a SoundFont player's,
// whose hold holds, whose decay and release fall linearly in decibels, 96 dB over their times.
#include "SoundFontImportFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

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

// The engine's level t milliseconds after note-on of zone z, whose attack is over by then:
// its decay, an exponential approach to the sustain gain.
double engineDecayLevel (const NZoneSettings& z, double t)
{
    const double sustain = std::pow (10.0, z.sustainLevel / 20.0);
    return z.decayTime > 0.0f ? sustain + (1.0 - sustain) * std::exp (-(t - z.attackTime) / z.decayTime) : sustain;
}

// Sustained presets took 2 to 2.6 times a SoundFont player's time to fall 40 dB after
// note-off; from a low level (a sustain) the release ended too soon. A zone that has reached
// its sustain by the shortest note the release is fitted for (a quarter second) falls 40 dB
// in the font's time from there.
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
                          Case { 1000, 800, 50, 19.2 } })
    {
        SCOPED_TRACE (std::to_string (c.releaseMilliseconds) + " ms from " + std::to_string (c.sustainCentibels) + " cB");
        const auto result = import (singleZoneFont ({ gen (sf2::releaseVolEnv, timecents (c.releaseMilliseconds)),
                                                      gen (sf2::decayVolEnv, timecents (c.decayMilliseconds)),
                                                      gen (sf2::sustainVolEnv, c.sustainCentibels), gen (sf2::sampleModes, 1) }));
        ASSERT_TRUE (result.written) << result.error;
        const auto& z = zone (0, 0);
        EXPECT_NEAR (z.sustainLevel, -96.0 * c.sustainCentibels / 1000.0, 1e-4);
        const double fontFall = c.releaseMilliseconds * c.fall / 96.0;
        for (const double held : { 250.0, 500.0, 1000.0 })
            EXPECT_NEAR (engineReleaseFall (z.releaseTime, engineDecayLevel (z, held), c.fall), fontFall, fontFall * 0.005) << held << " ms";
        EXPECT_THAT (result.notes, Contains (StartsWith ("played differently: releaseVolEnv")));
    }
}

// A zone still decaying at note-off (TimGM6mb's cymbals) starts its release the lower the
// longer it is held, and the engine's release then falls the faster: fitted for half-second
// notes, the crash held a second fell 40 dB in 0.71 of the font's time. The fit now balances
// the notes held from a quarter second to a second, and says how far apart they lie when
// that is more than 1.33 times either way.
TEST_F (SoundFontImport, ReleaseAfterAFallingDecayIsFittedOverNoteLengthsAndItsBoundSaid)
{
    struct Case
    {
        double holdMilliseconds, decayMilliseconds, releaseMilliseconds;
        std::string bound;   // the most the 40 dB point is early or late, as the report says it
    };
    // TimGM6mb's crash (hold 322 ms, decay and release 7.3 s), a shorter cymbal and an open hi-hat.
    for (const Case& c : { Case { 322, 7300, 7300, "1.4" }, Case { 100, 4000, 3000, "2.1" }, Case { 90, 4500, 4800, "1.9" } })
    {
        SCOPED_TRACE ("decay " + std::to_string (c.decayMilliseconds) + " ms");
        const auto result = import (singleZoneFont ({ gen (sf2::holdVolEnv, timecents (c.holdMilliseconds)),
                                                      gen (sf2::decayVolEnv, timecents (c.decayMilliseconds)), gen (sf2::sustainVolEnv, 1000),
                                                      gen (sf2::releaseVolEnv, timecents (c.releaseMilliseconds)), gen (sf2::sampleModes, 1) }));
        ASSERT_TRUE (result.written) << result.error;
        const auto& z = zone (0, 0);
        const double fontFall = c.releaseMilliseconds * 40.0 / 96.0;
        double earliest = 2.0, latest = 0.0;
        for (const double held : { 250.0, 354.0, 500.0, 707.0, 1000.0 })
        {
            const double ratio = engineReleaseFall (z.releaseTime, engineDecayLevel (z, held), 40.0) / fontFall;
            earliest = std::min (earliest, ratio), latest = std::max (latest, ratio);
        }
        EXPECT_GE (earliest, 1.0 / std::stod (c.bound));
        EXPECT_LE (latest, std::stod (c.bound));
        EXPECT_NEAR (earliest * latest, 1.0, 0.03) << "as far early as late";
        EXPECT_THAT (result.notes, Contains ("played differently: releaseVolEnv after a decay still falling at note-off, its 40 dB point up to "
                                             + c.bound + " times early or late after notes of 0.25 to 1 s (1 zone)"));
    }
}

// The font's attack is a straight line; the engine's curve, aimed past full level, rose 4 dB
// above it at the start when given the same time. Over 1.33 times the time it keeps within
// 1.53 dB of the line either way.
TEST_F (SoundFontImport, AttackKeepsWithinOneAndAHalfDecibelsOfTheFontsLine)
{
    for (const double attack : { 10.0, 300.0, 2000.0 })
    {
        SCOPED_TRACE (std::to_string (attack) + " ms");
        const auto result = import (singleZoneFont ({ gen (sf2::attackVolEnv, timecents (attack)) }));
        ASSERT_TRUE (result.written) << result.error;
        // The engine's attack: level + (1.5873016 - level) x coefficient a sample.
        const double coefficient = 1.0 - std::exp (-1.0 / (zone (0, 0).attackTime * rate / 1000.0));
        const double actualAttack = std::round (1200.0 * std::log2 (attack / 1000.0)) / 1200.0;
        const double fontSamples = std::exp2 (actualAttack) * rate;
        double level = 0.0, worst = 0.0;
        for (long n = 1; level < 1.0 || n < fontSamples; ++n)
        {
            level = std::min (1.0, level + (1.5873016 - level) * coefficient);
            worst = std::max (worst, std::abs (20.0 * std::log10 (level / std::min (1.0, n / fontSamples))));
        }
        EXPECT_LE (worst, 1.54);
        EXPECT_GE (worst, 1.4) << "no longer than it needs";
    }
}

TEST_F (SoundFontImport, DelayIsTakenIntoTheAttackAndSaidSo)
{
    const auto result = import (singleZoneFont ({ gen (sf2::delayVolEnv, timecents (20)), gen (sf2::attackVolEnv, timecents (30)) }));
    ASSERT_TRUE (result.written) << result.error;
    EXPECT_NEAR (zone (0, 0).attackTime, 20.0f + 30.0f * 1.331f, 0.1f);   // the delay, then the attack lengthened as the font's line
    EXPECT_THAT (result.notes, Contains ("played differently: delayVolEnv, taken into the attack (1 zone)"));
}
