/*
 * Checks the quick look into an instrument file that yields its colour and one text without
 * loading the instrument into an engine. Each test writes a document through the fixture, damages
 * its bytes where needed, and passes a string that already holds text, so a read that fails before
 * the text shows up as an unchanged string.
 */
#include "instrument/NInstrumentInfo.h"

#include "InstrumentFileFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace nsetest;

namespace
{
class InstrumentInfoTest : public ::testing::Test
{
protected:
    std::string writeWithVersion (int32_t version)
    {
        NInstrumentDocument document = testDocument();
        document.version = version;
        document.settings.instrumentColour = 0xff336699;
        return files.writeInstrument ("v" + std::to_string (version) + ".nse", document);
    }

    InstrumentFiles files;
};

TEST_F (InstrumentInfoTest, GivesVendorOrNameAndTheColourOfAnyVersion)
{
    for (const int32_t version : { 0, 199, 200, 284, 9999 })
    {
        SCOPED_TRACE (version);
        const std::string path = writeWithVersion (version);
        std::string text = "before";
        // The flag picks the text: true gives the vendor, false the name. The colour is the same
        // either way.
        EXPECT_EQ (readInstrumentInfo (path, text, true), 0xff336699u);
        EXPECT_EQ (text, "Test Vendor");
        EXPECT_EQ (readInstrumentInfo (path, text, false), 0xff336699u);
        EXPECT_EQ (text, "Test Piano");
    }
}

TEST_F (InstrumentInfoTest, UnreadableFilesLeaveTheTextAlone)
{
    auto bytes = fileBytes (writeWithVersion (284));
    auto wrongMagic = bytes;
    wrongMagic[3] = '!';
    auto nameOverLimit = bytes;   // a name that runs into the vendor without a zero
    // Keeps the magic, the version and the one byte after it, so the name starts at offset 9 and
    // its 1100 characters meet no terminator.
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
        std::string text = "before";
        EXPECT_EQ (readInstrumentInfo (path, text, true), 0u);
        EXPECT_EQ (text, "before");
    }
}

TEST_F (InstrumentInfoTest, SettingsCutOffGiveNoColourButTheTexts)
{
    auto bytes = fileBytes (writeWithVersion (284));
    // Magic 4, version 4, one byte, then "Test Piano" and "Test Vendor" with their zeros (11 and
    // 12), and 100 bytes of settings: 132 in all.
    bytes.resize (4 + 4 + 1 + 11 + 12 + 100);   // ends inside the settings record
    const std::string path = files.writeBytes ("cut.nse", bytes);
    std::string text;
    EXPECT_EQ (readInstrumentInfo (path, text, true), 0u);
    EXPECT_EQ (text, "Test Vendor");
}
} // namespace
