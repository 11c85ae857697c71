// Generators that change from key to key other than the engine's way, played by one zone
// per key: scaleTuning, and modulators whose source is the key number.
#include "SoundFontImportFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace sf2test;

// TimGM6mb's splash (scaleTuning 50, keys below its root) played two semitones low.
TEST_F (SoundFontImport, ScaleTuningPlaysByZonesPerKey)
{
    const auto result = import (singleZoneFont ({ range (sf2::keyRange, 55, 57), gen (sf2::overridingRootKey, 59),
                                                  gen (sf2::scaleTuning, 50), gen (sf2::fineTune, 7) }));
    ASSERT_TRUE (result.written) << result.error;
    ASSERT_EQ (instrument.groupAt (0)->zoneCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        const auto& z = zone (0, i);
        EXPECT_EQ (z.keyLow, 55 + i);
        EXPECT_EQ (z.keyHigh, 55 + i);
        EXPECT_EQ (z.fixedPitch, 1);
        EXPECT_FLOAT_EQ (z.fineTune, 7.0f + (55 + i - 59) * 50.0f);
    }
    EXPECT_THAT (result.notes, testing::Each (testing::Not (testing::HasSubstr ("scaleTuning"))));
}

// MuseScore's pianos lengthen the release of low keys by a modulator of the key number.
TEST_F (SoundFontImport, ModulatorsOfTheKeyNumberPlayByZonesPerKey)
{
    Font spec = singleZoneFont ({ range (sf2::keyRange, 32, 96), gen (sf2::releaseVolEnv, 0), gen (sf2::sampleModes, 1) });
    constexpr uint16_t keyNumberFalling = 0x0103;   // key number, from 1 at key 0 to 0 at key 128
    spec.presetModulators = { { keyNumberFalling, sf2::releaseVolEnv, 2400, 0, 0 } };
    const auto result = import (spec);
    ASSERT_TRUE (result.written) << result.error;
    ASSERT_EQ (instrument.groupAt (0)->zoneCount(), 65);
    // 2400 timecents x (1 - key / 128): key 32 releases 1200 timecents, twice as long, more than key 96.
    EXPECT_NEAR (zone (0, 0).releaseTime / zone (0, 64).releaseTime, 2.0, 0.01);
    EXPECT_THAT (result.notes, testing::Each (testing::Not (testing::HasSubstr ("modulators"))));
    // Counted as the font's one zone, not as the zones per key it became.
    EXPECT_THAT (result.notes, testing::Contains ("played differently: releaseVolEnv, the engine's release curve meeting the font's "
                                                  "40 dB down (1 zone)"));
}

TEST_F (SoundFontImport, KeyNumberScalingOfTheDecayPlaysByZonesPerKey)
{
    const auto result = import (singleZoneFont ({ range (sf2::keyRange, 48, 72), gen (sf2::decayVolEnv, 0), gen (sf2::sustainVolEnv, 1000),
                                                  gen (sf2::keynumToVolEnvDecay, 100), gen (sf2::sampleModes, 1) }));
    ASSERT_TRUE (result.written) << result.error;
    ASSERT_EQ (instrument.groupAt (0)->zoneCount(), 25);
    // 100 timecents a key from key 60: key 48 decays 2^(2400 / 1200) = 4 times as long as key 72.
    EXPECT_NEAR (zone (0, 0).decayTime / zone (0, 24).decayTime, 4.0, 0.01);
    EXPECT_THAT (result.notes, testing::Each (testing::Not (testing::HasSubstr ("keynumToVolEnvDecay"))));
}
