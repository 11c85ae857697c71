#include "TestSoundFonts.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sf2test;

namespace
{
std::optional<sf2::SoundFont> read (const riff::Bytes& bytes, std::string& error)
{
    return sf2::readSoundFont (bytes, error);
}

// Every index of an accepted font points inside its list, every sample inside the data.
void expectConsistent (const sf2::SoundFont& font)
{
    for (const auto& preset : font.presets)
        for (const auto& zone : preset.zones)
            ASSERT_LT (zone.generators.back().amount, font.instruments.size());
    for (const auto& instrument : font.instruments)
        for (const auto& zone : instrument.zones)
            ASSERT_LT (zone.generators.back().amount, font.samples.size());
    for (const auto& sample : font.samples)
    {
        ASSERT_LE (sample.start, sample.end);
        ASSERT_LE (sample.end, font.sampleData.size());
    }
}
} // namespace

TEST (SoundFontReader, ReadsHeadersZonesAndSamples)
{
    std::string error;
    const auto font = read (build (testFont()), error);
    ASSERT_TRUE (font) << error;
    EXPECT_EQ (font->name, "Test Font");
    EXPECT_TRUE (font->presets[0].zones[0].modulators.empty());

    ASSERT_EQ (font->presets.size(), 3u);
    EXPECT_EQ (font->presets[1].name, "First");
    EXPECT_EQ (font->presets[2].bank, 128);
    EXPECT_EQ (font->presets[0].program, 1);
    EXPECT_FALSE (font->presets[0].global);
    ASSERT_TRUE (font->presets[1].global);
    EXPECT_EQ (font->presets[1].global->generators.size(), 1u);
    ASSERT_EQ (font->presets[1].zones.size(), 1u);
    EXPECT_EQ (font->presets[1].zones[0].generators.size(), 5u);

    ASSERT_EQ (font->instruments.size(), 2u);
    EXPECT_TRUE (font->instruments[0].global);
    EXPECT_EQ (font->instruments[0].zones.size(), 2u);
    EXPECT_EQ (font->instruments[1].zones.size(), 2u);
    EXPECT_EQ (font->instruments[0].zones[0].generators[0].rangeHigh(), 59);

    ASSERT_EQ (font->samples.size(), 3u);
    const auto& right = font->samples[2];
    EXPECT_EQ (right.name, "Right");
    EXPECT_EQ (right.start, 200u + 46 + 100 + 46);
    EXPECT_EQ (right.frames(), 100u);
    EXPECT_EQ (right.sampleLink, 1);
    EXPECT_EQ (right.sampleType, sf2::rightSample);
    EXPECT_EQ (font->samples[0].pitchCorrection, -7);
    EXPECT_EQ (font->samples[0].loopEnd, 150u);
    EXPECT_EQ (font->sampleData.size(), 200u + 100 + 100 + 3 * 46);
    EXPECT_EQ (font->sampleData[right.start + 99], -1099);
}

// The importer tells of modulators only for presets that have them.
TEST (SoundFontReader, ReadsTheModulatorsOfEachZone)
{
    Font spec = testFont();
    spec.modulators = 2;
    std::string error;
    const auto font = read (build (spec), error);
    ASSERT_TRUE (font) << error;
    EXPECT_EQ (font->presets[0].zones[0].modulators.size(), 2u);
    ASSERT_TRUE (font->presets[1].global);
    EXPECT_TRUE (font->presets[1].global->modulators.empty());
    EXPECT_TRUE (font->presets[1].zones[0].modulators.empty());
}

TEST (SoundFontReader, ZonesWithoutTheirTerminalGeneratorAfterTheFirstAreLeftOut)
{
    Font spec = testFont();
    spec.instruments[1].zones.push_back ({ gen (sf2::pan, 100) });
    std::string error;
    const auto font = read (build (spec), error);
    ASSERT_TRUE (font) << error;
    EXPECT_EQ (font->instruments[1].zones.size(), 2u);
    EXPECT_FALSE (font->instruments[1].global);
}

struct DamageCase
{
    const char* name;
    std::function<void (Font&)> changeFont;
    std::function<void (riff::Bytes&)> changeBytes;
    const char* reason;
};

class SoundFontDamage : public testing::TestWithParam<DamageCase>
{
};

TEST_P (SoundFontDamage, IsRefusedWithItsReason)
{
    Font spec = testFont();
    if (GetParam().changeFont)
        GetParam().changeFont (spec);
    riff::Bytes bytes = build (spec);
    if (GetParam().changeBytes)
        GetParam().changeBytes (bytes);
    std::string error;
    EXPECT_FALSE (read (bytes, error));
    EXPECT_NE (error.find (GetParam().reason), std::string::npos) << error;
}

namespace
{
void setChunkSize (riff::Bytes& bytes, const std::string& id, uint32_t size)
{
    const auto at = std::search (bytes.begin(), bytes.end(), id.begin(), id.end()) - bytes.begin() + 4;
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t> (at + i)] = static_cast<uint8_t> (size >> (8 * i));
}
} // namespace

INSTANTIATE_TEST_SUITE_P (
    Cases, SoundFontDamage,
    testing::Values (
        DamageCase { "OtherRiffForm", nullptr, [] (riff::Bytes& b) { b[11] = 'X'; }, "not a sound font" },
        DamageCase { "TooShortForAHeader", nullptr, [] (riff::Bytes& b) { b.resize (11); }, "not a sound font" },
        DamageCase { "CutOff", nullptr, [] (riff::Bytes& b) { b.resize (b.size() - 100); }, "cut off" },
        DamageCase { "ChunkPastItsList", nullptr, [] (riff::Bytes& b) { setChunkSize (b, "smpl", 0x7fffffff); },
                     "runs past the end" },
        DamageCase { "RecordsNotWhole", nullptr, [] (riff::Bytes& b) { setChunkSize (b, "shdr", 4 * 46 - 2); }, "whole records" },
        DamageCase { "NoSampleHeaders", [] (Font& f) { f.leftOutChunks = { "shdr" }; }, nullptr, "no \"shdr\" chunk" },
        DamageCase { "NoInstrumentBags", [] (Font& f) { f.leftOutChunks = { "ibag" }; }, nullptr, "no \"ibag\" chunk" },
        DamageCase { "NoPresets", [] (Font& f) { f.presets.clear(); }, nullptr, "no presets" },
        DamageCase { "InstrumentIndexPastTheList",
                     [] (Font& f) { f.presets[0].zones[0].back() = gen (sf2::instrument, 2); }, nullptr,
                     "names an instrument" },
        DamageCase { "SampleIndexPastTheList", [] (Font& f) { f.instruments[1].zones[0].back() = gen (sf2::sampleID, 3); },
                     nullptr, "names a sample" },
        DamageCase { "SampleEndPastTheData", [] (Font& f) { f.samples[2].end = 100000; }, nullptr,
                     "outside the sample data" },
        DamageCase { "SampleEndBeforeItsStart", [] (Font& f) { f.samples[1].end = 3; }, nullptr,
                     "outside the sample data" },
        DamageCase { "NoSampleRate", [] (Font& f) { f.samples[0].rate = 0; }, nullptr, "no sample rate" },
        DamageCase { "LinkPastTheList", [] (Font& f) { f.samples[1].link = 3; }, nullptr, "linked to a sample" },
        DamageCase { "PresetZonesOutOfOrder", [] (Font& f) { f.presets[2].bagIndex = 0; }, nullptr, "out of order" },
        DamageCase { "PresetZonesPastTheList", [] (Font& f) { f.presets[2].bagIndex = 60; }, nullptr, "out of order" }),
    [] (const testing::TestParamInfo<DamageCase>& info) { return std::string (info.param.name); });

TEST (SoundFontReader, EveryCutOffFontIsRefused)
{
    const riff::Bytes whole = build (testFont());
    for (size_t length = 0; length < whole.size(); ++length)
    {
        std::string error;
        EXPECT_FALSE (read ({ whole.begin(), whole.begin() + static_cast<std::ptrdiff_t> (length) }, error)) << length;
    }
}

// A font cut off and given a matching RIFF size reaches the inner chunks' checks at every
// length: whatever is accepted must be whole.
TEST (SoundFontReader, CutOffFontsWithAMatchingSizeAreRefusedOrConsistent)
{
    const riff::Bytes whole = build (testFont());
    for (size_t length = 12; length <= whole.size(); ++length)
    {
        riff::Bytes bytes (whole.begin(), whole.begin() + static_cast<std::ptrdiff_t> (length));
        const auto size = static_cast<uint32_t> (length - 8);
        for (int i = 0; i < 4; ++i)
            bytes[4 + static_cast<size_t> (i)] = static_cast<uint8_t> (size >> (8 * i));
        std::string error;
        if (const auto font = read (bytes, error))
            expectConsistent (*font);
        else
            EXPECT_FALSE (error.empty()) << length;
    }
}
