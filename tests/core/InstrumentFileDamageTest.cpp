#include "InstrumentFileFixtures.h"

#include "instrument/NEmbeddedSampleHeader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace nsetest;
using ::testing::_;

namespace
{
// Files the writer never produces: what the format cannot hold makes the reader refuse the
// file and leave no group behind, without reading or allocating beyond the data.
struct DamageCase
{
    const char* label;
    bool embedded;
    std::function<void (std::vector<uint8_t>&)> spoil;
};

class DamagedFileTest : public ReaderFixture, public ::testing::WithParamInterface<DamageCase>
{
};

// One group with an empty name holding one zone of the 10-frame mono sample "s", stored
// or beside the instrument; every other text empty.
std::vector<uint8_t> oneZoneFile (InstrumentFiles& files, bool embedded)
{
    NInstrumentDocument document = bareDocument (embedded);
    document.groups = { testGroup ("") };
    document.groups[0].zones = { testZone ("s", 0, 127, files.writeWave ("s", 1, 10, 1), 10) };
    return fileBytes (files.writeInstrument ("good.nse", document));
}

constexpr size_t embeddedHeader = bare::firstZone + 2;   // after the reference "s"

TEST_P (DamagedFileTest, IsRefusedAndLeavesNoGroup)
{
    auto bytes = oneZoneFile (files, GetParam().embedded);
    ASSERT_TRUE (engine.readInstrumentFile (files.path ("good.nse")));
    ASSERT_EQ (engine.groupAt (0)->zoneCount(), 1);

    GetParam().spoil (bytes);
    EXPECT_CALL (delegate, sampleFileMissing (_)).Times (0);
    EXPECT_FALSE (engine.readInstrumentFile (files.writeBytes ("bad.nse", bytes)));
    EXPECT_EQ (engine.groupCount(), 0);
    EXPECT_TRUE (engine.activeGroupList().empty());
    EXPECT_EQ (engine.currentGroup(), nullptr);
    EXPECT_TRUE (engine.panelImage.empty());
}

std::function<void (std::vector<uint8_t>&)> putAt (size_t offset, int32_t value)
{
    return [=] (std::vector<uint8_t>& bytes) { putInt32 (bytes, offset, value); };
}

std::function<void (std::vector<uint8_t>&)> cutTo (size_t length)
{
    return [=] (std::vector<uint8_t>& bytes) { bytes.resize (length); };
}

// Replaces the zero ending the text at offset by text bytes up to and past the limit.
std::function<void (std::vector<uint8_t>&)> overLimitAt (size_t offset, size_t limit)
{
    return [=] (std::vector<uint8_t>& bytes) {
        bytes.erase (bytes.begin() + static_cast<std::ptrdiff_t> (offset));
        bytes.insert (bytes.begin() + static_cast<std::ptrdiff_t> (offset), limit, 'x');
    };
}

INSTANTIATE_TEST_SUITE_P (Damage, DamagedFileTest, ::testing::Values (
    DamageCase { "negativeImageLength", false, putAt (bare::imageLength, -1) },
    DamageCase { "imageLongerThanTheFile", false, putAt (bare::imageLength, 1 << 30) },
    DamageCase { "negativeStringCount", false, putAt (bare::stringCount, -3) },
    DamageCase { "stringCountBeyondTheFile", false, putAt (bare::stringCount, 0x7fffffff) },
    DamageCase { "negativeGroupCount", false, putAt (bare::groupCount, -1) },
    DamageCase { "groupCountBeyondTheFile", false, putAt (bare::groupCount, 3) },
    DamageCase { "negativeZoneCount", false, putAt (bare::zoneCount, -2) },
    DamageCase { "zoneCountBeyondTheFile", false, putAt (bare::zoneCount, 2) },
    DamageCase { "nameOverLimit", false, overLimitAt (9, 1024) },
    DamageCase { "descriptionOverLimit", false, overLimitAt (bare::imageLength - 1, 1024) },
    DamageCase { "referenceOverLimit", false, overLimitAt (bare::firstZone + 1, 1024) },
    DamageCase { "groupNameOverLimit", false, overLimitAt (bare::firstGroup, 1024) },
    DamageCase { "embeddedFramesBeyondTheFile", true, putAt (embeddedHeader + 16, 1 << 30) },
    DamageCase { "embeddedHugeFrameCount", true, [] (auto& b) { putInt32 (b, embeddedHeader + 16, -1); putInt32 (b, embeddedHeader + 20, 0x3fffffff); } },
    DamageCase { "embeddedNegativeFrameCount", true, putAt (embeddedHeader + 20, -1) },
    DamageCase { "embeddedNegativeChannels", true, putAt (embeddedHeader + 8, -1) },
    DamageCase { "embeddedHugeChannels", true, putAt (embeddedHeader + 8, 0x7fffffff) },
    DamageCase { "embeddedHeaderCutOff", true, cutTo (embeddedHeader + 10) },
    DamageCase { "embeddedDataCutOff", true, cutTo (embeddedHeader + 24 + 7) },
    DamageCase { "cutInsideTheFirstGroup", false, cutTo (bare::firstGroup + 100) }),
    [] (const auto& info) { return std::string (info.param.label); });

// A file that ends early between the items the format reads as counts, strings and records
// reads on with what is there: counts as 0, strings ending, records keeping their values.
TEST_F (DamagedFileTest, FileEndingAfterTheVersionReadsAsAnEmptyInstrument)
{
    auto bytes = oneZoneFile (files, false);
    const NInstrumentSettings before = engine.settings;
    bytes.resize (8);
    ASSERT_TRUE (engine.readInstrumentFile (files.writeBytes ("cut.nse", bytes)));
    EXPECT_EQ (engine.groupCount(), 0);
    EXPECT_EQ (engine.name, "");
    EXPECT_EQ (engine.layoutXml, "");
    EXPECT_TRUE (sameBytes (engine.settings, before));
}

TEST_F (DamagedFileTest, FileEndingInsideTheLastZoneRecordKeepsTheZoneWithItsSoundsValues)
{
    // A long reference, so the cut file still holds the bytes a zone block takes at least.
    std::string reference;
    for (int i = 0; i < 200; ++i)
        reference += "./";
    reference += "s.wav";
    NInstrumentDocument document = bareDocument();
    document.groups = { testGroup ("") };
    document.groups[0].zones = { testZone (reference, 0, 127, files.writeWave ("s.wav", 1, 10, 1), 10) };
    document.groups[0].zones[0].settings.sampleEnd = 5;
    auto bytes = fileBytes (files.writeInstrument ("long.nse", document));
    bytes.resize (bytes.size() - 300);

    ASSERT_TRUE (engine.readInstrumentFile (files.writeBytes ("cut.nse", bytes)));
    ASSERT_EQ (engine.groupAt (0)->zoneCount(), 1);
    EXPECT_EQ (engine.groupAt (0)->zoneAt (0)->settings.sampleEnd, 9u);   // from the sound, not the file
}

// Every prefix of a written instrument reads without a fault (the sanitizer builds check the
// memory side): either refused with no group left, or read with its groups.
TEST_F (DamagedFileTest, EveryTruncationReadsCleanly)
{
    for (const bool embedded : { false, true })
    {
        InstrumentFiles own;
        NInstrumentDocument document = testDocument (embedded);
        document.panelImage = { 1, 2, 3, 4, 5 };
        document.strings = { "s" };
        document.groups = { testGroup ("a", 1), testGroup ("b") };
        document.groups[0].zones = { testZone ("x.wav", 0, 60, own.writeWave ("x.wav", 2, 20, 1), 20),
                                     testZone ("x.wav", 61, 127, "", 20) };
        document.groups[1].zones = { testZone ("y.wav", 0, 127, own.writeWave ("y.wav", 1, 20, 2), 20) };
        const auto bytes = fileBytes (own.writeInstrument ("i.nse", document));
        // A cut inside the settings record keeps the engine's; few voices keep the loop quick.
        engine.settings = testSettings();
        for (size_t length = 0; length < bytes.size(); length += 5)
        {
            SCOPED_TRACE (length);
            const std::string path = own.writeBytes ("cut.nse", std::vector<uint8_t> (bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t> (length)));
            const bool read = engine.readInstrumentFile (path);
            if (! read)
                ASSERT_EQ (engine.groupCount(), 0);
            else if (engine.groupCount() > 0)
                ASSERT_FALSE (engine.activeGroupList().empty());
        }
    }
}
} // namespace
