// Reading a group of many zones once rebuilt all of the group's key and velocity cells for
// every zone added, so a load grew with the square of the zones in a group (50,000 zones in
// one group took minutes). These tests count the cells' work instead of timing it, and
// check that the cells a read builds are the ones zone-by-zone adding builds.

#include "InstrumentFileFixtures.h"
#include "NamedCases.h"

#include "instrument/NGroup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace nsetest;
using ::testing::_;
using ::testing::Return;

namespace
{
// Zone i of a layout: its keys and velocities.
using ZoneRanges = std::function<void (int i, NZoneSettings& settings)>;

struct ScalingCase
{
    std::string name;
    ZoneRanges ranges;
    int groups;
};

void PrintTo (const ScalingCase& c, std::ostream* out)
{
    *out << c.name;
}

// Zones "Tone.wav" over groups in order, the ranges set by layout.
NInstrumentDocument layoutDocument (const ZoneRanges& ranges, int zones, int groups)
{
    NInstrumentDocument document = testDocument();
    for (int g = 0; g < groups; ++g)
        document.groups.push_back (testGroup ("Group " + std::to_string (g), g == 0 ? 1 : 0));
    for (int i = 0; i < zones; ++i)
    {
        NZoneDocument zone = testZone ("Tone.wav", 0, 127);
        ranges (i, zone.settings);
        document.groups[static_cast<size_t> (i * groups / zones)].zones.push_back (zone);
    }
    return document;
}

void setRanges (NZoneSettings& s, int keyLow, int keyHigh, int velocityLow, int velocityHigh)
{
    s.keyLow = keyLow;
    s.keyHigh = keyHigh;
    s.velocityLow = velocityLow;
    s.velocityHigh = velocityHigh;
}

// The zones of a cell as their indices in the group.
std::vector<int> cellIndices (const NGroup& group, int key, int velocity)
{
    std::vector<int> indices;
    for (const NZone* zone : group.zoneCell (key, velocity))
    {
        int index = 0;
        while (group.zoneAt (index) != zone)
            ++index;
        indices.push_back (index);
    }
    return indices;
}

class InstrumentLoadScaling : public ReaderFixture
{
protected:
    InstrumentLoadScaling() { files.writeWave ("Tone.wav", 1, 100, 1); }

    // The cells' work in a read of the document: the fills of every group.
    uint64_t cellFillsOfRead (const NInstrumentDocument& document)
    {
        EXPECT_TRUE (engine.readInstrumentFile (files.writeInstrument ("Many.nse", document)));
        uint64_t fills = 0;
        for (int g = 0; g < engine.groupCount(); ++g)
            fills += engine.groupAt (g)->cellFillCount();
        return fills;
    }

    // Every cell of every group the engine holds, as zone indices, against a group built
    // from the same records by adding the zones one at a time, each add rebuilding the cells.
    void expectCellsAsAddedOneByOne()
    {
        for (int g = 0; g < engine.groupCount(); ++g)
        {
            SCOPED_TRACE ("group " + std::to_string (g));
            const NGroup& read = *engine.groupAt (g);
            NGroup added ("one by one");
            for (int z = 0; z < read.zoneCount(); ++z)
            {
                auto zone = std::make_unique<NZone> (engine);
                zone->settings = read.zoneAt (z)->settings;
                added.addZone (std::move (zone));
            }
            for (int key = 0; key < NGroup::keyCount; ++key)
                for (int velocity = 0; velocity < NGroup::velocityCount; ++velocity)
                    ASSERT_EQ (cellIndices (read, key, velocity), cellIndices (added, key, velocity))
                        << "key " << key << " velocity " << velocity;
        }
    }
};

class InstrumentLoadScalingCases : public InstrumentLoadScaling, public ::testing::WithParamInterface<ScalingCase>
{
};

const ScalingCase scalingCases[] = {
    { "OneCellEachInOneGroup",
      [] (int i, NZoneSettings& s) { setRanges (s, i % 128, i % 128, (i / 128) % 128, (i / 128) % 128); }, 1 },
    { "AKeyAtEveryVelocityInOneGroup", [] (int i, NZoneSettings& s) { setRanges (s, i % 128, i % 128, 0, 127); }, 1 },
    { "VelocityLayersOverlappingInOneGroup",
      [] (int i, NZoneSettings& s) { setRanges (s, 0, 127, (i * 8) % 128, (i * 8) % 128 + 15); }, 1 },
    { "OneCellEachOverEightGroups",
      [] (int i, NZoneSettings& s) { setRanges (s, i % 128, i % 128, (i / 128) % 128, (i / 128) % 128); }, 8 },
};
} // namespace

// Twice the zones, laid out alike, cost the cells twice the work, not four times.
TEST_P (InstrumentLoadScalingCases, CellsAreNotRebuiltForEveryZoneAdded)
{
    const ScalingCase& c = GetParam();
    constexpr int zones = 400;
    const uint64_t fillsOfSome = cellFillsOfRead (layoutDocument (c.ranges, zones, c.groups));
    const uint64_t fillsOfTwice = cellFillsOfRead (layoutDocument (c.ranges, 2 * zones, c.groups));
    ASSERT_GT (fillsOfSome, 0u);
    EXPECT_LE (fillsOfTwice, 2 * fillsOfSome + fillsOfSome / 10);
}

INSTANTIATE_TEST_SUITE_P (Layouts, InstrumentLoadScalingCases, ::testing::ValuesIn (scalingCases), CaseName());

// Overlapping, nested, inverted and out-of-keyboard ranges, a missing sample among them,
// over three groups: the cells of the read are those of adding each zone with its rebuild.
TEST_F (InstrumentLoadScaling, CellsOfAReadAreThoseOfAddingZonesOneByOne)
{
    NInstrumentDocument document = testDocument();
    document.groups = { testGroup ("Wide", 1), testGroup ("Layers"), testGroup ("Empty") };
    const int ranges[][4] = { { 0, 127, 0, 127 }, { 60, 64, 100, 127 }, { 64, 60, 0, 127 },   // inverted keys
                              { -5, 300, 10, 20 }, { 30, 30, 127, 0 },                          // inverted velocities
                              { 0, 127, 0, 127 }, { 127, 127, 127, 127 }, { 50, 70, -3, 64 } };
    int i = 0;
    for (const auto& r : ranges)
    {
        NZoneDocument zone = testZone (i == 4 ? "Missing.wav" : "Tone.wav", 0, 127);
        setRanges (zone.settings, r[0], r[1], r[2], r[3]);
        document.groups[static_cast<size_t> (i++ % 2)].zones.push_back (zone);
    }
    for (int v = 0; v < 128; v += 5)
    {
        NZoneDocument layer = testZone ("Tone.wav", 0, 127);
        setRanges (layer.settings, v % 90, v % 90 + 37, v, v + 9);
        document.groups[1].zones.push_back (layer);
    }

    ASSERT_TRUE (engine.readInstrumentFile (files.writeInstrument ("Varied.nse", document)));
    ASSERT_EQ (engine.groupAt (0)->zoneCount(), 3);   // the missing sample's zone is left out
    ASSERT_EQ (engine.groupAt (1)->zoneCount(), 4 + 26);
    expectCellsAsAddedOneByOne();
}

// A read that the delegate stops among a group's zones keeps the zones read so far, and
// their cells too.
TEST_F (InstrumentLoadScaling, ReadStoppedAmongAGroupsZonesLeavesTheirCellsBuilt)
{
    const NInstrumentDocument document
        = layoutDocument ([] (int i, NZoneSettings& s) { setRanges (s, i, i + 2, 0, 127); }, 10, 1);
    int progressCalls = 0;
    EXPECT_CALL (delegate, progress (_, _, _)).WillRepeatedly ([&] (float, const std::string&, const std::string&) {
        return ++progressCalls <= 6;
    });

    EXPECT_FALSE (engine.readInstrumentFile (files.writeInstrument ("Stopped.nse", document)));
    ASSERT_EQ (engine.groupCount(), 1);
    ASSERT_EQ (engine.groupAt (0)->zoneCount(), 6);
    EXPECT_EQ (cellIndices (*engine.groupAt (0), 5, 64), (std::vector<int> { 3, 4, 5 }));
    EXPECT_EQ (cellIndices (*engine.groupAt (0), 7, 0), (std::vector<int> { 5 }));
    expectCellsAsAddedOneByOne();
}

// Samples whose references differ in letter case from their files are matched in their
// folder's listing, which one read takes once: a file that appears while the read runs is
// not in it. A read that listed the folder again for every sample would find it.
TEST_F (InstrumentLoadScaling, ReadListsASamplesFolderOnceNotOncePerSample)
{
    files.writeWave ("Kit/Samples/A.wav", 1, 100, 1);
    NInstrumentDocument document = testDocument();
    document.groups = { testGroup ("Case", 1) };
    document.groups[0].zones = { testZone ("samples\\a.WAV", 0, 63), testZone ("samples\\b.WAV", 64, 127) };
    bool first = true;
    EXPECT_CALL (delegate, progress (_, _, _)).WillRepeatedly ([&] (float, const std::string&, const std::string&) {
        if (std::exchange (first, false))
            files.writeWave ("Kit/Samples/B.wav", 1, 100, 2);
        return true;
    });

    ASSERT_TRUE (engine.readInstrumentFile (files.writeInstrument ("Kit/Kit.nse", document)));
    ASSERT_EQ (engine.groupAt (0)->zoneCount(), 1);
    EXPECT_EQ (engine.groupAt (0)->zoneAt (0)->soundFile()->path(), files.path ("Kit/Samples/A.wav"));
}
