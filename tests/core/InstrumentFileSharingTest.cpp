#include "InstrumentFileFixtures.h"

#include <gtest/gtest.h>

#include <string>

using namespace nsetest;

namespace
{
class SoundSharingTest : public ReaderFixture, public ::testing::WithParamInterface<bool>
{
protected:
    // Two groups whose first zones name a.wav, and a zone of b.wav; stored in the file or beside it.
    NInstrumentDocument pianoOfTwoLayers (int seed)
    {
        NInstrumentDocument document = testDocument (GetParam());
        document.groups = { testGroup ("soft"), testGroup ("loud") };
        const std::string a = files.writeWave ("a.wav", 2, 400, seed);
        document.groups[0].zones = { testZone ("a.wav", 0, 63, a, 400), testZone ("b.wav", 64, 127, files.writeWave ("b.wav", 2, 400, 9), 400) };
        document.groups[1].zones = { testZone ("a.wav", 0, 127, a, 400) };
        return document;
    }

    const NZone& zone (int group, int index) const { return *engine.groupAt (group)->zoneAt (index); }
};

std::string storageName (const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Embedded" : "External";
}
} // namespace

TEST_P (SoundSharingTest, ZonesOfOneReadShareTheDataOfTheSameSound)
{
    ASSERT_TRUE (engine.readInstrumentFile (files.writeInstrument ("i.nse", pianoOfTwoLayers (1))));
    EXPECT_EQ (zone (1, 0).int16Data().data(), zone (0, 0).int16Data().data());
    EXPECT_NE (zone (0, 1).int16Data().data(), zone (0, 0).int16Data().data());
    EXPECT_EQ (zone (1, 0).int16Data()[2], soundValue (1, 0, 1));

    // A zone made after the read reads its sound for itself.
    NZone later (engine, files.path ("a.wav"), nullptr, 0);
    EXPECT_NE (later.int16Data().data(), zone (0, 0).int16Data().data());
}

TEST_P (SoundSharingTest, SoundChangedOnDiskBetweenTwoReadsIsReadAgain)
{
    const std::string path = files.writeInstrument ("i.nse", pianoOfTwoLayers (1));
    ASSERT_TRUE (engine.readInstrumentFile (path));
    ASSERT_EQ (zone (1, 0).int16Data()[2], soundValue (1, 0, 1));

    // Same length and layout, other values; an embedded sound changes with its instrument file.
    if (GetParam())
        files.writeInstrument ("i.nse", pianoOfTwoLayers (2));
    else
        files.writeWave ("a.wav", 2, 400, 2);
    ASSERT_TRUE (engine.readInstrumentFile (path));
    for (const NZone* z : { &zone (0, 0), &zone (1, 0) })
        EXPECT_EQ (z->int16Data()[2], soundValue (1, 0, 2));
}

INSTANTIATE_TEST_SUITE_P (Storage, SoundSharingTest, ::testing::Bool(), storageName);
