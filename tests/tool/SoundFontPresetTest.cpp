#include "NSoundFontPreset.h"
#include "TestSoundFonts.h"

#include <gtest/gtest.h>

using namespace sf2test;

namespace
{
sf2::SoundFont readFont (const Font& spec)
{
    std::string error;
    auto font = sf2::readSoundFont (build (spec), error);
    EXPECT_TRUE (font) << error;
    return font ? std::move (*font) : sf2::SoundFont {};
}
} // namespace

TEST (SoundFontPreset, FindsPresetsByBankAndProgramAndDefaultsToTheLowest)
{
    const auto font = readFont (testFont());
    EXPECT_EQ (sf2::findPreset (font, 0, 1), 0);
    EXPECT_EQ (sf2::findPreset (font, 128, 0), 2);
    EXPECT_EQ (sf2::findPreset (font, 0, 2), -1);
    EXPECT_EQ (sf2::defaultPreset (font), 1);   // bank 0 program 0, second in the file
}

TEST (SoundFontPreset, InstrumentValuesReplaceEachOtherAndPresetValuesAdd)
{
    const auto font = readFont (testFont());
    const auto layers = sf2::resolvePreset (font, 1);
    ASSERT_EQ (layers.size(), 1u);
    EXPECT_EQ (layers[0].name, "Keys");
    ASSERT_EQ (layers[0].regions.size(), 2u);
    const auto& low = layers[0].regions[0];
    const auto& high = layers[0].regions[1];

    EXPECT_EQ (low.values[sf2::coarseTune], 3);              // instrument 2 + preset global 1
    EXPECT_EQ (low.values[sf2::attackVolEnv], 0);            // instrument global 1200 + preset -1200
    EXPECT_EQ (low.values[sf2::initialAttenuation], 100);    // 60 + 40
    EXPECT_EQ (low.values[sf2::overridingRootKey], 48);      // the preset's root key is not for presets
    EXPECT_EQ (high.values[sf2::overridingRootKey], -1);
    EXPECT_EQ (high.values[sf2::releaseVolEnv], -1200);      // the zone's own over its global zone
    EXPECT_EQ (low.values[sf2::releaseVolEnv], 0);
    EXPECT_EQ (high.values[sf2::decayVolEnv], -12000);       // the format's default
    EXPECT_EQ (high.values[sf2::scaleTuning], 100);
    EXPECT_TRUE (low.given[8]);
    EXPECT_FALSE (high.given[8]);

    EXPECT_EQ (std::tuple (low.keyLow, low.keyHigh, low.velocityLow, low.velocityHigh), std::tuple (0, 59, 20, 100));
    EXPECT_EQ (std::tuple (high.keyLow, high.keyHigh, high.velocityLow, high.velocityHigh), std::tuple (60, 127, 20, 127));
}

TEST (SoundFontPreset, PresetZoneValuesReplaceThePresetGlobalZone)
{
    Font spec = testFont();
    spec.presets[1].zones[1].insert (spec.presets[1].zones[1].begin(), gen (sf2::coarseTune, 4));
    const auto layers = sf2::resolvePreset (readFont (spec), 1);
    EXPECT_EQ (layers[0].regions[0].values[sf2::coarseTune], 6);   // instrument 2 + preset 4, not 5
}

TEST (SoundFontPreset, RegionsOutsideThePresetZoneRangesAreLeftOut)
{
    Font spec = testFont();
    spec.presets[1].zones[1].insert (spec.presets[1].zones[1].begin(), range (sf2::keyRange, 70, 80));
    const auto layers = sf2::resolvePreset (readFont (spec), 1);
    ASSERT_EQ (layers[0].regions.size(), 1u);
    EXPECT_EQ (layers[0].regions[0].keyLow, 70);
    EXPECT_EQ (layers[0].regions[0].keyHigh, 80);
}
