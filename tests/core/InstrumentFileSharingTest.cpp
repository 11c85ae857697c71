#include "InstrumentFileFixtures.h"
#include "NamedCases.h"

#include "engine/NStreamingThread.h"
#include "instrument/NGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

using namespace nsetest;
using ::testing::Return;

namespace
{
using Output = std::vector<float>;

// The first value held, of whichever sample type the zone holds; none without data.
const void* dataOf (const NZone& zone)
{
    return zone.sixteenBit ? static_cast<const void*> (zone.int16Data().data()) : zone.floatData().data();
}

// Renders blocks of 128 frames, filling the disk voices between blocks as an offline render
// does, and appends both channels, interleaved, to out.
void renderBlocks (NInstrument& engine, int blocks, Output& out)
{
    for (int b = 0; b < blocks; ++b)
    {
        std::vector<float> left (128);
        std::vector<float> right (128);
        float* pointers[2] = { left.data(), right.data() };
        engine.render (pointers, 2, 128);
        engine.serviceStreams();
        for (size_t i = 0; i < left.size(); ++i)
            out.insert (out.end(), { left[i], right[i] });
    }
}

void play (NInstrument& engine, uint8_t status, uint8_t key)
{
    engine.postEvent (status, 0, key, 100, 0);
}

struct StorageCase
{
    const char* name;
    bool embedded;
    bool sixteenBit;
    bool streaming;
};

void PrintTo (const StorageCase& c, std::ostream* out)
{
    *out << c.name;
}

// Zones naming the same sound hold one copy: of the whole sound in memory, of the preload
// (the same start and loop here) when streaming.
const StorageCase storageCases[] = {
    { "WavFiles16Bit", false, true, false },
    { "WavFilesFloat", false, false, false },
    { "Embedded16Bit", true, true, false },
    { "EmbeddedFloat", true, false, false },
    { "StreamingWavFiles", false, true, true },
    { "StreamingEmbedded", true, false, true },
};

class SoundSharingTest : public ReaderFixture, public ::testing::WithParamInterface<StorageCase>
{
protected:
    SoundSharingTest()
    {
        // The test fills the disk voices itself, between blocks.
        NStreamingThread::unregisterClient (engine);
        NStreamingThread::unregisterClient (copies);
    }

    // Two active groups: "soft" plays a.wav on keys 0..63 and b.wav on 64..127, "loud" plays
    // a.wav on every key, or, for copies, a file of the same bytes under another name.
    NInstrumentDocument pianoOfTwoLayers (int seed, bool copies = false)
    {
        NInstrumentDocument document = testDocument (GetParam().embedded);
        document.settings = testSettings (GetParam().sixteenBit, GetParam().streaming);
        document.groups = { testGroup ("soft", 1), testGroup ("loud", 1) };
        const std::string a = files.writeWave ("a.wav", 2, 400, seed);
        const std::string loud = copies ? files.writeWave ("a copy.wav", 2, 400, seed) : a;
        document.groups[0].zones = { testZone ("a.wav", 0, 63, a, 400), testZone ("b.wav", 64, 127, files.writeWave ("b.wav", 2, 400, 9), 400) };
        document.groups[1].zones = { testZone (copies ? "a copy.wav" : "a.wav", 0, 127, loud, 400) };
        return document;
    }

    const NZone& zone (const NInstrument& from, int group, int index) const { return *from.groupAt (group)->zoneAt (index); }

    // Both layers of a.wav, then b.wav with the loud layer, then the soft layer's zones are
    // destroyed (audio stopped, as the loader does) and the loud layer plays on its own.
    Output playAndDestroyTheSoftLayer (NInstrument& target)
    {
        Output out;
        play (target, 0x90, 40);
        renderBlocks (target, 6, out);
        play (target, 0x90, 100);
        renderBlocks (target, 6, out);
        target.groupAt (0)->removeAllZones();
        play (target, 0x90, 40);
        play (target, 0x90, 100);
        renderBlocks (target, 6, out);
        play (target, 0x80, 40);
        play (target, 0x80, 100);
        renderBlocks (target, 12, out);
        return out;
    }

    NInstrument copies;
};
} // namespace

TEST_P (SoundSharingTest, ZonesOfOneReadShareTheSameSoundAndPlayAsCopiesWould)
{
    ASSERT_TRUE (engine.readInstrumentFile (files.writeInstrument ("i.nse", pianoOfTwoLayers (1))));
    ASSERT_TRUE (copies.readInstrumentFile (files.writeInstrument ("copies.nse", pianoOfTwoLayers (1, true))));
    EXPECT_EQ (dataOf (zone (engine, 1, 0)), dataOf (zone (engine, 0, 0)));
    EXPECT_NE (dataOf (zone (engine, 0, 1)), dataOf (zone (engine, 0, 0)));
    EXPECT_NE (dataOf (zone (copies, 1, 0)), dataOf (zone (copies, 0, 0)));

    // The loud layer's zone outlives the soft one it shared with, and plays the same.
    const void* loudData = dataOf (zone (engine, 1, 0));
    const Output shared = playAndDestroyTheSoftLayer (engine);
    EXPECT_EQ (dataOf (zone (engine, 1, 0)), loudData);
    const Output own = playAndDestroyTheSoftLayer (copies);
    ASSERT_EQ (shared.size(), own.size());
    EXPECT_EQ (shared, own);
    EXPECT_NE (std::count (own.begin(), own.end(), 0.0f), static_cast<long> (own.size()));

    // A zone made after the read reads its sound for itself.
    NZone later (engine, files.path ("a.wav"), nullptr, 0);
    EXPECT_NE (dataOf (later), loudData);
}

TEST_P (SoundSharingTest, SoundChangedOnDiskBetweenTwoReadsIsReadAgain)
{
    const std::string path = files.writeInstrument ("i.nse", pianoOfTwoLayers (1));
    ASSERT_TRUE (engine.readInstrumentFile (path));
    const auto secondValue = [] (const NZone& z) { return z.sixteenBit ? z.int16Data()[2] : std::lround (z.floatData()[2] * 32768.0f); };
    ASSERT_EQ (secondValue (zone (engine, 1, 0)), soundValue (1, 0, 1));

    // Same length and layout, other values; an embedded sound changes with its instrument file.
    if (GetParam().embedded)
        files.writeInstrument ("i.nse", pianoOfTwoLayers (2));
    else
        files.writeWave ("a.wav", 2, 400, 2);
    ASSERT_TRUE (engine.readInstrumentFile (path));
    for (const NZone* z : { &zone (engine, 0, 0), &zone (engine, 1, 0) })
        EXPECT_EQ (secondValue (*z), soundValue (1, 0, 2));
}

TEST_P (SoundSharingTest, SoundReplacedOnOneSharerLeavesTheOthersTheirs)
{
    ASSERT_TRUE (engine.readInstrumentFile (files.writeInstrument ("i.nse", pianoOfTwoLayers (1))));
    NZone& soft = *engine.groupAt (0)->zoneAt (0);
    const NZone& loud = zone (engine, 1, 0);
    const void* loudData = dataOf (loud);
    const std::vector<int16_t> loud16 (loud.int16Data().begin(), loud.int16Data().end());
    const std::vector<float> loudFloat (loud.floatData().begin(), loud.floatData().end());

    const std::string c = files.writeWave ("c.wav", 1, 300, 5);
    ASSERT_TRUE (soft.loadSound (c, nullptr, 0));
    const NZone alone (engine, c, nullptr, 0);
    ASSERT_EQ (soft.heldFrameCount(), alone.heldFrameCount());
    EXPECT_TRUE (std::ranges::equal (soft.int16Data(), alone.int16Data()));
    EXPECT_TRUE (std::ranges::equal (soft.floatData(), alone.floatData()));
    EXPECT_EQ (dataOf (loud), loudData);
    EXPECT_TRUE (std::equal (loud16.begin(), loud16.end(), loud.int16Data().begin(), loud.int16Data().end()));
    EXPECT_TRUE (std::equal (loudFloat.begin(), loudFloat.end(), loud.floatData().begin(), loud.floatData().end()));
}

INSTANTIATE_TEST_SUITE_P (Storage, SoundSharingTest, ::testing::ValuesIn (storageCases), CaseName());

// A sample that moved, located by the user during the read, is shared like one found where
// the file said: both layers name the missing a.wav, and the loud one a found a.wav too.
TEST_F (ReaderFixture, LocatedSamplesShareWithTheZonesOfTheSameFile)
{
    const std::string moved = files.writeWave ("Moved/a.wav", 2, 400, 3);
    NInstrumentDocument document = testDocument();
    document.groups = { testGroup ("soft", 1), testGroup ("loud", 1) };
    document.groups[0].zones = { testZone ("gone.wav", 0, 63) };
    document.groups[1].zones = { testZone ("gone.wav", 0, 127), testZone ("Moved/a.wav", 0, 127) };
    EXPECT_CALL (delegate, sampleFileMissing (files.path ("gone.wav"))).Times (2).WillRepeatedly (Return (moved));
    ASSERT_TRUE (engine.readInstrumentFile (files.writeInstrument ("i.nse", document)));

    const NZone& soft = *engine.groupAt (0)->zoneAt (0);
    ASSERT_TRUE (soft.loaded);
    EXPECT_EQ (soft.int16Data()[2], soundValue (1, 0, 3));
    for (int z = 0; z < 2; ++z)
        EXPECT_EQ (engine.groupAt (1)->zoneAt (z)->int16Data().data(), soft.int16Data().data());
}
