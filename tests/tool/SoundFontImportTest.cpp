#include "SoundFontImportFixture.h"

#include "instrument/NDefaultLayout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace sf2test;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;


TEST_F (SoundFontImport, WritesTheDefaultPresetWithItsZonesInOurUnits)
{
    const auto result = import (testFont());
    ASSERT_TRUE (result.written) << result.error;
    EXPECT_EQ (instrument.name, "First");
    EXPECT_EQ (instrument.vendor, "Test Font");
    EXPECT_EQ (instrument.settings.diskStreaming, 0);
    EXPECT_EQ (instrument.settings.voiceCount, 6);
    EXPECT_EQ (instrument.settings.streamBufferFrames, importer::importedStreamBufferFrames);
    ASSERT_EQ (instrument.groupCount(), 1);
    const NGroup& keys = *instrument.groupAt (0);
    EXPECT_EQ (keys.name, "Keys");
    EXPECT_TRUE (instrument.isGroupActive (&keys));
    ASSERT_EQ (keys.zoneCount(), 2);

    const auto& low = zone (0, 0);
    EXPECT_EQ (std::tuple (low.keyLow, low.keyHigh, low.velocityLow, low.velocityHigh), std::tuple (0, 59, 20, 100));
    EXPECT_EQ (low.rootKey, 48);
    EXPECT_FLOAT_EQ (low.fineTune, 303.0f);   // coarse 2 + 1 semitones, fine 10, the sample's -7
    EXPECT_EQ (low.loopMode, NLoopMode::forwardLoop);
    EXPECT_EQ (low.loopStart, 55u);
    EXPECT_EQ (low.loopEnd, 140u);
    EXPECT_EQ (low.sampleStart, 0u);
    EXPECT_EQ (low.sampleEnd, 199u);
    // 100 cB of attenuation at 0.4; pan -250 plays left at cos(pi/8), right at sin(pi/8).
    const double leftGain = std::cos (std::numbers::pi / 8), rightGain = std::sin (std::numbers::pi / 8);
    EXPECT_NEAR (low.zoneVolume, -4.0 + 20.0 * std::log10 (leftGain), 1e-4);
    EXPECT_NEAR (low.zonePan, rightGain / leftGain - 1.0, 1e-6);
    EXPECT_NEAR (low.attackTime, 1331.0f, 0.1f);   // the font's straight second, lengthened for the engine's curve
    EXPECT_FLOAT_EQ (low.sustainLevel, -19.2f);   // 200 cB of the 1000 that fall 96 dB
    EXPECT_GT (low.decayTime, 0.0f);
    EXPECT_GT (low.releaseTime, 0.0f);

    const auto& high = zone (0, 1);
    EXPECT_EQ (std::tuple (high.keyLow, high.keyHigh, high.velocityLow, high.velocityHigh), std::tuple (60, 127, 20, 127));
    EXPECT_EQ (high.rootKey, 64);             // the sample's own
    EXPECT_FLOAT_EQ (high.fineTune, 93.0f);
    EXPECT_EQ (high.loopMode, NLoopMode::noLoop);
    EXPECT_NEAR (high.zoneVolume, -1.6 + 20.0 * std::log10 (std::sqrt (0.5)), 1e-4);   // centred: 3 dB down a side
    EXPECT_NEAR (high.zonePan, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ (high.decayTime, 0.0f);
    EXPECT_FLOAT_EQ (high.sustainLevel, 0.0f);
    EXPECT_LT (high.releaseTime, low.releaseTime);

    // Both zones play the one mono file at the font's rate.
    const NZone& played = *keys.zoneAt (1);
    EXPECT_EQ (played.soundFile()->path(), keys.zoneAt (0)->soundFile()->path());
    EXPECT_EQ (played.soundFile()->channelCount(), 1);
    EXPECT_EQ (played.soundFile()->sampleRate(), 22050);
    EXPECT_EQ (played.soundFile()->frameCount(), 200u);
    float left = 0, right = 0;
    played.readZoneFrame (199, left, right);
    EXPECT_FLOAT_EQ (left, (-10000 + 199 * 100) / 32768.0f);

    EXPECT_THAT (result.notes, testing::Contains ("not imported: initialFilterFc (1 zone)"));
    EXPECT_THAT (result.notes, testing::Contains (StartsWith ("played differently: releaseVolEnv")));
    EXPECT_THAT (result.notes, testing::Contains (StartsWith ("played differently: soft notes are as bright")));
}

TEST_F (SoundFontImport, TheInstrumentCarriesTheDefaultPlayerLayoutSoItsPanelShowsControls)
{
    ASSERT_TRUE (import (testFont()).written);
    EXPECT_EQ (instrument.layoutXml, defaultLayoutXml);
}

TEST_F (SoundFontImport, StereoPairBecomesOneZoneOfAStereoFile)
{
    const auto result = import (testFont(), std::pair (0, 1));
    ASSERT_TRUE (result.written) << result.error;
    EXPECT_EQ (instrument.name, "Second");
    ASSERT_EQ (instrument.groupCount(), 1);
    ASSERT_EQ (instrument.groupAt (0)->zoneCount(), 1);
    const NZone& pair = *instrument.groupAt (0)->zoneAt (0);
    EXPECT_EQ (pair.settings.keyLow, 36);
    EXPECT_EQ (pair.settings.keyHigh, 96);
    EXPECT_FLOAT_EQ (pair.settings.zonePan, 0.0f);
    ASSERT_EQ (pair.soundFile()->channelCount(), 2);
    for (const int frame : { 0, 57, 99 })
    {
        float left = 0, right = 0;
        pair.readZoneFrame (static_cast<uint64_t> (frame), left, right);
        EXPECT_FLOAT_EQ (left, (1000 + frame) / 32768.0f);
        EXPECT_FLOAT_EQ (right, (-1000 - frame) / 32768.0f);
    }
    EXPECT_FLOAT_EQ (pair.settings.zoneVolume, 0.0f);   // each side at full gain on its own channel
    EXPECT_THAT (result.notes, testing::Each (Not (StartsWith ("not imported"))));
}

// Fonts whose stereo links were never filled in still pair a left and a right sample over
// the same ranges; the right one first in the instrument still plays as the right channel.
TEST_F (SoundFontImport, UnlinkedPairInEitherOrderBecomesOneStereoZone)
{
    Font spec = testFont();
    spec.samples[1].link = spec.samples[2].link = 0;
    std::swap (spec.instruments[1].zones[0], spec.instruments[1].zones[1]);
    const auto result = import (spec, std::pair (0, 1));
    ASSERT_TRUE (result.written) << result.error;
    ASSERT_EQ (instrument.groupAt (0)->zoneCount(), 1);
    float left = 0, right = 0;
    instrument.groupAt (0)->zoneAt (0)->readZoneFrame (3, left, right);
    EXPECT_FLOAT_EQ (left, 1003 / 32768.0f);
    EXPECT_FLOAT_EQ (right, -1003 / 32768.0f);
}

TEST_F (SoundFontImport, ShorterRightSampleOfAPairEndsInSilence)
{
    Font spec = testFont();
    spec.samples[2].data.resize (60);
    const auto result = import (spec, std::pair (0, 1));
    ASSERT_TRUE (result.written) << result.error;
    const NZone& pair = *instrument.groupAt (0)->zoneAt (0);
    ASSERT_EQ (pair.soundFile()->frameCount(), 100u);
    float left = 0, right = 0;
    pair.readZoneFrame (59, left, right);
    EXPECT_FLOAT_EQ (right, -1059 / 32768.0f);
    pair.readZoneFrame (60, left, right);
    EXPECT_FLOAT_EQ (left, 1060 / 32768.0f);
    EXPECT_FLOAT_EQ (right, 0.0f);
}

TEST_F (SoundFontImport, ZonesOfSamplesInReadOnlyMemoryAreLeftOutAndListed)
{
    Font spec = testFont();
    spec.samples[0].type = sf2::romSample | sf2::monoSample;
    // A preset of nothing but ROM zones is refused; this one has the pair to play too.
    spec.presets[1].zones.push_back ({ gen (sf2::instrument, 1) });
    const auto result = import (spec);
    ASSERT_TRUE (result.written) << result.error;
    EXPECT_EQ (instrument.groupAt (0)->zoneCount(), 0);
    EXPECT_EQ (instrument.groupAt (1)->zoneCount(), 1);
    EXPECT_THAT (result.notes, testing::Contains ("not imported: zones of samples in ROM (2 zones)"));
}

TEST_F (SoundFontImport, SamplePlayedAloneAndInAPairGetsAFileForEach)
{
    Font spec = testFont();
    spec.instruments.push_back ({ "Left Alone", { { gen (sf2::sampleID, 1) } } });
    spec.presets[0].zones.push_back ({ gen (sf2::instrument, 2) });
    const auto result = import (spec, std::pair (0, 1));
    ASSERT_TRUE (result.written) << result.error;
    ASSERT_EQ (instrument.groupCount(), 2);
    EXPECT_EQ (instrument.groupAt (0)->zoneAt (0)->soundFile()->channelCount(), 2);
    EXPECT_EQ (instrument.groupAt (1)->name, "Left Alone");
    EXPECT_EQ (instrument.groupAt (1)->zoneAt (0)->soundFile()->channelCount(), 1);
}

TEST_F (SoundFontImport, PairsOverDifferentRangesStayTwoMonoZones)
{
    Font spec = testFont();
    spec.instruments[1].zones[1].insert (spec.instruments[1].zones[1].begin(), range (sf2::keyRange, 0, 60));
    const auto result = import (spec, std::pair (0, 1));
    ASSERT_TRUE (result.written) << result.error;
    ASSERT_EQ (instrument.groupAt (0)->zoneCount(), 2);
    EXPECT_EQ (instrument.groupAt (0)->zoneAt (0)->soundFile()->channelCount(), 1);
    EXPECT_FLOAT_EQ (zone (0, 0).zonePan, -1.0f);
    EXPECT_FLOAT_EQ (zone (0, 1).zonePan, 1.0f);
}

TEST_F (SoundFontImport, OffsetsBeyondTheSampleAreKeptInsideIt)
{
    Font spec = testFont();
    auto& zoneGenerators = spec.instruments[0].zones[1];
    zoneGenerators.insert (zoneGenerators.end() - 1, { gen (sf2::startAddrsCoarseOffset, 3), gen (sf2::endloopAddrsCoarseOffset, 1) });
    const auto result = import (spec);
    ASSERT_TRUE (result.written) << result.error;
    const auto& low = zone (0, 0);
    EXPECT_LT (low.sampleStart, low.sampleEnd);
    EXPECT_LE (low.sampleEnd, 199u);
    EXPECT_LT (low.loopStart, low.loopEnd);
    EXPECT_LE (low.loopEnd, low.sampleEnd);
}

TEST_F (SoundFontImport, MissingPresetAndDamagedFontWriteNothing)
{
    auto result = import (testFont(), std::pair (1, 0));
    EXPECT_FALSE (result.written);
    EXPECT_EQ (result.error, "the font has no preset 1:0");

    Font damaged = testFont();
    damaged.samples[0].end = 1u << 20;
    result = import (damaged);
    EXPECT_FALSE (result.written);
    EXPECT_THAT (result.error, HasSubstr ("outside the sample data"));
    EXPECT_FALSE (std::filesystem::exists (instrumentPath));
    EXPECT_FALSE (std::filesystem::exists (folder.file ("Test Samples")));
}

TEST_F (SoundFontImport, ListsEveryGeneratorItLeavesOutWithTheZonesUsingIt)
{
    Font spec = testFont();
    for (auto& zoneGenerators : spec.instruments[0].zones)
        zoneGenerators.insert (zoneGenerators.begin(), gen (16, 200));   // reverb send, in the global zone too
    spec.instruments[0].zones[2].insert (spec.instruments[0].zones[2].begin(),
                                         { gen (sf2::scaleTuning, 50), gen (sf2::sampleModes, 3) });
    spec.presets[1].zones[1].insert (spec.presets[1].zones[1].begin(), gen (sf2::sampleModes, 1));   // not for presets
    const auto result = import (spec);
    ASSERT_TRUE (result.written) << result.error;
    std::vector<std::string> leftOut;
    std::copy_if (result.notes.begin(), result.notes.end(), std::back_inserter (leftOut),
                  [] (const std::string& note) { return note.starts_with ("not imported"); });
    EXPECT_THAT (leftOut, ElementsAre ("not imported: initialFilterFc (1 zone)", "not imported: reverbEffectsSend (2 zones)",
                                       "not imported: sampleModes 3, played as a loop that goes on in the release (1 zone)"));
    EXPECT_EQ (zone (0, 1).loopMode, NLoopMode::forwardLoop);
}

// The modulators' note was once printed for every preset of a font that had any.
TEST_F (SoundFontImport, OnlyPresetsWithModulatorsSayTheyAreLeftOut)
{
    Font spec = testFont();
    spec.modulators = 2;   // the second preset's, in file order first
    auto result = import (spec, std::pair (0, 1));
    ASSERT_TRUE (result.written) << result.error;
    EXPECT_THAT (result.notes, testing::Contains ("not imported: the preset's modulators"));
    result = import (spec, std::pair (0, 0));
    ASSERT_TRUE (result.written) << result.error;
    EXPECT_THAT (result.notes, testing::Each (Not (HasSubstr ("modulators"))));
}
