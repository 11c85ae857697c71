/*
 * Writes a complete instrument file through the shared fixture, reads its name, vendor and colour
 * back without an engine, then repeats the read on copies of those bytes that were damaged or cut
 * short. The result has two levels of failure: no info at all when the start of the file or its
 * texts can't be read, and info with a colour of 0 when only the settings are incomplete.
 */
#include "instrument/NInstrumentInfo.h"

#include "InstrumentFileFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using namespace nsetest;

namespace
{
class InstrumentInfoTest : public ::testing::Test
{
protected:
    std::string writeWithVersion (int32_t version)
    {
        // The colour is set to a nonzero value because 0 is what a read without settings gives.
        // The version in the file name keeps the files of one test apart.
        NInstrumentDocument document = testDocument();
        document.version = version;
        document.settings.instrumentColour = 0xff336699;
        return files.writeInstrument ("v" + std::to_string (version) + ".nse", document);
    }

    InstrumentFiles files;
};

TEST_F (InstrumentInfoTest, GivesNameVendorAndColourOfAnyVersion)
{
    // 284 is the version a fresh engine reports, so 9999 shows that a file from a later version is
    // still read.
    for (const int32_t version : { 0, 199, 200, 284, 9999 })
    {
        SCOPED_TRACE (version);
        const auto info = readInstrumentInfo (writeWithVersion (version));
        ASSERT_TRUE (info.has_value());
        EXPECT_EQ (info->name, "Test Piano");
        EXPECT_EQ (info->vendor, "Test Vendor");
        EXPECT_EQ (info->colour, 0xff336699u);
    }
}

TEST_F (InstrumentInfoTest, UnreadableFilesGiveNoInfo)
{
    auto bytes = fileBytes (writeWithVersion (284));
    auto wrongMagic = bytes;
    wrongMagic[3] = '!';
    auto nameOverLimit = bytes;   // a name that runs into the vendor without a zero
    // The name starts at byte 9, so the 1100 letters take its place and the file ends without a
    // zero.
    nameOverLimit.resize (9);
    nameOverLimit.insert (nameOverLimit.end(), 1100, 'n');

    const std::vector<std::pair<const char*, std::string>> cases {
        { "missing", files.path ("missing.nse") },
        { "wrongMagic", files.writeBytes ("magic.nse", wrongMagic) },
        { "tooShortForMagic", files.writeBytes ("short.nse", { 'N', 'S', 'E' }) },
        { "nameOverLimit", files.writeBytes ("long.nse", nameOverLimit) },
    };
    for (const auto& [label, path] : cases)
    {
        SCOPED_TRACE (label);
        EXPECT_FALSE (readInstrumentInfo (path).has_value());
    }
}

TEST_F (InstrumentInfoTest, SettingsCutOffGiveNoColourButTheTexts)
{
    auto bytes = fileBytes (writeWithVersion (284));
    // 11 is "Test Piano" with its zero and 12 is "Test Vendor" with its zero, so the texts end at
    // byte 32 and 100 bytes of settings follow.
    bytes.resize (4 + 4 + 1 + 11 + 12 + 100);   // ends inside the settings record
    const std::string path = files.writeBytes ("cut.nse", bytes);
    const auto info = readInstrumentInfo (path);
    ASSERT_TRUE (info.has_value());
    EXPECT_EQ (info->colour, 0u);
    EXPECT_EQ (std::tuple (info->name, info->vendor), std::tuple ("Test Piano", "Test Vendor"));
}
} // namespace
