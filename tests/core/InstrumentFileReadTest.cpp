#include "InstrumentFileFixtures.h"

#include "instrument/NSettingsField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

using namespace nsetest;
using ::testing::_;

namespace
{
// Everything the reader takes from a document, compared with what the engine now holds.
// Active fields are left out: activation is checked on its own.
void expectModelMatches (const NInstrument& engine, const NInstrumentDocument& document)
{
    EXPECT_EQ (engine.name, document.name);
    EXPECT_EQ (engine.vendor, document.vendor);
    EXPECT_EQ (engine.description, document.description);
    EXPECT_EQ (engine.panelImage, document.panelImage);
    EXPECT_EQ (engine.layoutXml, document.layoutXml);
    EXPECT_TRUE (sameBytes (engine.settings, document.settings));
    ASSERT_EQ (engine.groupCount(), static_cast<int> (document.groups.size()));
    for (int g = 0; g < engine.groupCount(); ++g)
    {
        SCOPED_TRACE ("group " + std::to_string (g));
        const NGroup& group = *engine.groupAt (g);
        const NGroupDocument& stored = document.groups[static_cast<size_t> (g)];
        EXPECT_EQ (group.name, stored.name);
        NGroupSettings withStoredActive = group.settings;
        withStoredActive.active = stored.settings.active;
        EXPECT_TRUE (sameBytes (withStoredActive, stored.settings));
        ASSERT_EQ (group.zoneCount(), static_cast<int> (stored.zones.size()));
        for (int z = 0; z < group.zoneCount(); ++z)
        {
            EXPECT_TRUE (sameBytes (group.zoneAt (z)->settings, stored.zones[static_cast<size_t> (z)].settings)) << "zone " << z;
            EXPECT_EQ (group.zoneAt (z)->group, &group);
        }
    }
}

class InstrumentFileReadTest : public ReaderFixture
{
};

TEST_F (InstrumentFileReadTest, RoundTripKeepsEveryItem)
{
    for (const bool embedded : { false, true })
    {
        SCOPED_TRACE (embedded ? "embedded" : "external");
        NInstrumentDocument document = testDocument (embedded);
        document.panelImage = { 0x89, 'P', 'N', 'G', 0, 1, 2 };
        document.layoutXml = std::string (5000, 'x');
        document.strings = { "one", "two" };
        document.settings.instrumentColour = 0xff102030;
        document.settings.glideTime = 12.5f;
        document.settings.filterType = NFilterType::lowPass;
        document.settings.reserved108[7] = 0x5a;   // reserved bytes travel too
        document.groups = { testGroup ("Sustain", 1), testGroup ("Release") };
        document.groups[0].settings.outputPair = 3;
        document.groups[0].settings.reserved96[0] = 0x77;
        document.groups[0].zones = { testZone ("Samples\\A.wav", 0, 59, files.writeWave ("Samples/A.wav", 1, 100, 1)),
                                     testZone ("Samples\\B.wav", 60, 127, files.writeWave ("Samples/B.wav", 2, 100, 2)) };
        document.groups[0].zones[1].settings.fineTune = -7.0f;
        document.groups[0].zones[1].settings.reserved96[511] = 0x33;
        document.groups[1].zones = { testZone ("Samples/B.wav", 0, 127, files.path ("Samples/B.wav")) };

        ASSERT_TRUE (engine.readInstrumentFile (files.writeInstrument ("Piano.nse", document)));
        expectModelMatches (engine, document);
    }
}

TEST_F (InstrumentFileReadTest, NameOf1023BytesIsReadWhole)
{
    NInstrumentDocument document = testDocument();
    document.name = std::string (1023, 'n');
    document.vendor = std::string (1023, 'v');
    ASSERT_TRUE (engine.readInstrumentFile (files.writeInstrument ("i.nse", document)));
    EXPECT_EQ (engine.name, document.name);
    EXPECT_EQ (engine.vendor, document.vendor);
}

// Samples stored in the file or beside it, as 16-bit integers or floats, held whole or as a
// preload, mono and stereo: every zone holds the frames of its sound.
class SampleDataTest : public ReaderFixture, public ::testing::WithParamInterface<std::tuple<bool, bool, bool>>
{
};

TEST_P (SampleDataTest, ZonesHoldTheFramesOfTheirSounds)
{
    const auto [embedded, sixteenBit, streaming] = GetParam();
    NInstrumentDocument document = testDocument (embedded);
    document.settings = testSettings (sixteenBit, streaming);
    document.groups = { testGroup ("g") };
    const int frames = 300;
    for (const int channels : { 1, 2 })
    {
        const std::string name = "s" + std::to_string (channels) + ".wav";
        NZoneDocument zone = testZone (name, 0, 127, files.writeWave (name, channels, frames, channels), frames);
        zone.settings.loopMode = NLoopMode::noLoop;
        zone.settings.sampleStart = 5;   // a preload starts here
        document.groups[0].zones.push_back (zone);
    }
    ASSERT_TRUE (engine.readInstrumentFile (files.writeInstrument ("i.nse", document)));
    ASSERT_EQ (engine.groupAt (0)->zoneCount(), 2);

    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE ("channels " + std::to_string (channels));
        const NZone& zone = *engine.groupAt (0)->zoneAt (channels - 1);
        EXPECT_TRUE (zone.loaded);
        EXPECT_EQ (zone.mono, channels == 1);
        const int first = streaming ? 5 : 0;
        const uint64_t held = streaming ? 64 : frames;
        ASSERT_EQ (zone.heldFrameCount(), held);
        ASSERT_EQ (zone.int16Data().size(), sixteenBit ? held * channels : 0);
        ASSERT_EQ (zone.floatData().size(), sixteenBit ? 0 : held * channels);
        for (uint64_t f = 0; f < held; ++f)
            for (int c = 0; c < channels; ++c)
            {
                const size_t i = f * static_cast<size_t> (channels) + static_cast<size_t> (c);
                const int16_t expected = soundValue (first + static_cast<int> (f), c, channels);
                if (sixteenBit)
                    ASSERT_EQ (zone.int16Data()[i], expected) << "frame " << f;
                else
                    ASSERT_EQ (zone.floatData()[i], expected / 32768.0f) << "frame " << f;
            }
    }
}

INSTANTIATE_TEST_SUITE_P (Kinds, SampleDataTest, ::testing::Combine (::testing::Bool(), ::testing::Bool(), ::testing::Bool()),
    [] (const auto& info) {
        return std::string (std::get<0> (info.param) ? "Embedded" : "External") + (std::get<1> (info.param) ? "Int16" : "Float")
             + (std::get<2> (info.param) ? "Streaming" : "Memory");
    });

TEST_F (InstrumentFileReadTest, ZonesNamingTheSameEmbeddedSampleShareItsStoredData)
{
    NInstrumentDocument document = testDocument (true);
    document.groups = { testGroup ("one"), testGroup ("two") };
    document.groups[0].zones = { testZone ("shared", 0, 63, files.writeWave ("a.wav", 2, 100, 1)),
                                 testZone ("own", 64, 127, files.writeWave ("b.wav", 1, 100, 2)) };
    document.groups[1].zones = { testZone ("shared", 0, 127) };   // no data block: the first one's is used
    ASSERT_TRUE (engine.readInstrumentFile (files.writeInstrument ("i.nse", document)));

    const NZone& first = *engine.groupAt (0)->zoneAt (0);
    const NZone& other = *engine.groupAt (0)->zoneAt (1);
    const NZone& again = *engine.groupAt (1)->zoneAt (0);
    EXPECT_EQ (again.int16Data().size(), 200u);
    EXPECT_TRUE (std::ranges::equal (again.int16Data(), first.int16Data()));
    EXPECT_FALSE (std::ranges::equal (other.int16Data(), first.int16Data()));
    EXPECT_TRUE (sameBytes (again.settings, document.groups[1].zones[0].settings));
}

TEST_F (InstrumentFileReadTest, RequestedSizingIsPutInForceAndVoicesRebuilt)
{
    NInstrumentDocument document = testDocument();
    document.settings.requestedVoiceCount = 7;
    document.settings.voiceCount = 99;
    document.settings.requestedStreamBufferFrames = 128;
    document.settings.requestedDiskStreaming = 1;
    document.settings.diskStreaming = 0;
    ASSERT_TRUE (engine.readInstrumentFile (files.writeInstrument ("i.nse", document)));
    EXPECT_EQ (engine.settings.voiceCount, 7);
    EXPECT_EQ (engine.settings.streamBufferFrames, 128);
    EXPECT_EQ (engine.settings.diskStreaming, 1);
    EXPECT_EQ (engine.builtVoiceCount(), 7);
}

struct ActivationCase
{
    const char* label;
    std::vector<int32_t> stored;
    std::vector<int> active;   // group indexes, in order of activation
};

class GroupActivationTest : public ReaderFixture, public ::testing::WithParamInterface<ActivationCase>
{
};

TEST_P (GroupActivationTest, StoredActiveGroupsOrElseTheFirstAreActive)
{
    NInstrumentDocument document = testDocument();
    for (size_t i = 0; i < GetParam().stored.size(); ++i)
        document.groups.push_back (testGroup ("g" + std::to_string (i), GetParam().stored[i]));
    EXPECT_CALL (delegate, groupsChanged()).Times (static_cast<int> (GetParam().active.size()));
    ASSERT_TRUE (engine.readInstrumentFile (files.writeInstrument ("i.nse", document)));

    std::vector<NGroup*> expected;
    for (int index : GetParam().active)
        expected.push_back (engine.groupAt (index));
    EXPECT_EQ (engine.activeGroupList(), expected);
    for (int g = 0; g < engine.groupCount(); ++g)
        EXPECT_EQ (engine.groupAt (g)->settings.active, std::ranges::count (expected, engine.groupAt (g)) ? 1 : 0) << g;
    EXPECT_EQ (engine.currentGroupIndex(), 0);
}

INSTANTIATE_TEST_SUITE_P (Groups, GroupActivationTest, ::testing::Values (
    ActivationCase { "storedActiveOnes", { 0, 1, 0, 1 }, { 1, 3 } },
    ActivationCase { "allInactiveGivesExactlyTheFirst", { 0, 0, 0 }, { 0 } },
    ActivationCase { "onlyAStoredOneActivates", { 0, 2, -1 }, { 0 } },
    ActivationCase { "firstStoredActive", { 1, 0 }, { 0 } }),
    [] (const auto& info) { return std::string (info.param.label); });

TEST_F (InstrumentFileReadTest, FileWithNoGroupsLeavesNoGroupAtAll)
{
    NInstrumentDocument document = bareDocument();
    document.version = 200;
    const std::string path = files.writeInstrument ("i.nse", document);
    ASSERT_EQ (fileBytes (path).size(), 617u);
    ASSERT_TRUE (engine.readInstrumentFile (path));
    EXPECT_EQ (engine.groupCount(), 0);
    EXPECT_TRUE (engine.activeGroupList().empty());
    EXPECT_EQ (engine.currentGroup(), nullptr);
    EXPECT_EQ (engine.currentGroupIndex(), -1);
    EXPECT_EQ (engine.name, "");
}

TEST_F (InstrumentFileReadTest, VersionsFrom200AreAccepted)
{
    const struct
    {
        int32_t version;
        bool accepted;
    } cases[] = { { 199, false }, { 200, true }, { 284, true }, { 1000, true }, { 0, false }, { -5, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.version);
        NInstrumentDocument document = testDocument();
        document.version = c.version;
        document.groups = { testGroup ("g") };
        EXPECT_EQ (engine.readInstrumentFile (files.writeInstrument ("i.nse", document)), c.accepted);
        EXPECT_EQ (engine.groupCount(), c.accepted ? 1 : 0);
    }
}

TEST_F (InstrumentFileReadTest, WrongMagicIsRefusedAlsoWhenPartlyRight)
{
    NInstrumentDocument document = testDocument();
    document.groups = { testGroup ("g") };
    const auto bytes = fileBytes (files.writeInstrument ("good.nse", document));
    for (const char* magic : { "NSE!", "nSE ", "XSE ", "NSEX", "NS  ", "\0\0\0\0" })
    {
        SCOPED_TRACE (magic);
        auto spoilt = bytes;
        std::copy (magic, magic + 4, spoilt.begin());
        ASSERT_TRUE (engine.readInstrumentFile (files.path ("good.nse")));
        EXPECT_FALSE (engine.readInstrumentFile (files.writeBytes ("bad.nse", spoilt)));
        EXPECT_EQ (engine.groupCount(), 0);
        EXPECT_EQ (engine.currentGroup(), nullptr);
    }
}

TEST_F (InstrumentFileReadTest, FileThatCannotBeOpenedChangesNothing)
{
    EXPECT_FALSE (engine.readInstrumentFile (files.path ("missing.nse")));
    ASSERT_EQ (engine.groupCount(), 1);
    EXPECT_EQ (engine.groupAt (0)->name, "Default Group");
    EXPECT_EQ (engine.name, "Untitled");
}

TEST_F (InstrumentFileReadTest, RereadReplacesTheWholeInstrument)
{
    NInstrumentDocument first = testDocument();
    first.panelImage = { 1, 2, 3 };
    first.description = "first";
    first.groups = { testGroup ("a"), testGroup ("b") };
    NInstrumentDocument second = testDocument();
    second.name = "Second";
    second.groups = { testGroup ("c") };
    ASSERT_TRUE (engine.readInstrumentFile (files.writeInstrument ("first.nse", first)));
    ASSERT_TRUE (engine.readInstrumentFile (files.writeInstrument ("second.nse", second)));
    expectModelMatches (engine, second);
}

// Embedded zones keep the instrument file open for their reads; it closes when the last
// of them goes. External instruments close it at once.
TEST_F (InstrumentFileReadTest, InstrumentFileStaysOpenExactlyWhileEmbeddedZonesNeedIt)
{
    NInstrumentDocument embedded = testDocument (true);
    embedded.groups = { testGroup ("g") };
    embedded.groups[0].zones = { testZone ("a", 0, 127, files.writeWave ("a.wav", 1, 100, 1)) };
    NInstrumentDocument external = testDocument();
    external.groups = { testGroup ("g") };
    external.groups[0].zones = { testZone ("a.wav", 0, 127) };
    NInstrumentDocument embeddedWithoutZones = testDocument (true);
    embeddedWithoutZones.groups = { testGroup ("g") };

    const std::string embeddedPath = files.writeInstrument ("embedded.nse", embedded);
    const std::string externalPath = files.writeInstrument ("external.nse", external);
    const std::string emptyPath = files.writeInstrument ("empty.nse", embeddedWithoutZones);

    ASSERT_TRUE (engine.readInstrumentFile (externalPath));
    EXPECT_EQ (openHandlesTo (externalPath), 0);
    ASSERT_TRUE (engine.readInstrumentFile (embeddedPath));
    EXPECT_EQ (openHandlesTo (embeddedPath), 1);
    ASSERT_TRUE (engine.readInstrumentFile (emptyPath));
    EXPECT_EQ (openHandlesTo (embeddedPath), 0);
    EXPECT_EQ (openHandlesTo (emptyPath), 0);
    ASSERT_TRUE (engine.readInstrumentFile (embeddedPath));
    engine.clearInstrument();
    EXPECT_EQ (openHandlesTo (embeddedPath), 0);
}
} // namespace
