#include "engine/NInstrument.h"
#include "instrument/NGroup.h"
#include "instrument/NZone.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class GroupZoneCells : public ::testing::Test
{
protected:
    NZone* addZone (int keyLow, int keyHigh, int velocityLow, int velocityHigh)
    {
        auto zone = std::make_unique<NZone> (engine);
        zone->settings.keyLow = keyLow;
        zone->settings.keyHigh = keyHigh;
        zone->settings.velocityLow = velocityLow;
        zone->settings.velocityHigh = velocityHigh;
        NZone* added = zone.get();
        EXPECT_TRUE (group.addZone (std::move (zone)));
        return added;
    }

    int occupiedCells() const
    {
        int occupied = 0;
        for (int key = 0; key < 128; ++key)
            for (int velocity = 0; velocity < 128; ++velocity)
                occupied += group.zoneCell (key, velocity).empty() ? 0 : 1;
        return occupied;
    }

    NInstrument engine;
    NGroup& group = *engine.groupAt (0);
};
}

TEST_F (GroupZoneCells, InvertedRangeIsInNoCell)
{
    addZone (60, 50, 0, 127);
    addZone (0, 127, 100, 90);
    EXPECT_EQ (group.zoneCount(), 2);
    EXPECT_EQ (occupiedCells(), 0);
}

TEST_F (GroupZoneCells, OverlappingZonesShareACellInTheOrderAdded)
{
    NZone* wide = addZone (0, 127, 0, 127);
    NZone* narrow = addZone (60, 64, 100, 127);

    EXPECT_EQ (std::vector<NZone*> (group.zoneCell (62, 110).begin(), group.zoneCell (62, 110).end()), (std::vector<NZone*> { wide, narrow }));
    EXPECT_EQ (std::vector<NZone*> (group.zoneCell (60, 100).begin(), group.zoneCell (60, 100).end()), (std::vector<NZone*> { wide, narrow }));
    EXPECT_EQ (std::vector<NZone*> (group.zoneCell (62, 99).begin(), group.zoneCell (62, 99).end()), (std::vector<NZone*> { wide }));
    EXPECT_EQ (std::vector<NZone*> (group.zoneCell (65, 127).begin(), group.zoneCell (65, 127).end()), (std::vector<NZone*> { wide }));
}

TEST_F (GroupZoneCells, RangesBeyondTheKeyboardCoverEveryCellOnce)
{
    addZone (-10, 300, -1, 1000);
    EXPECT_EQ (occupiedCells(), 128 * 128);
    EXPECT_EQ (group.zoneCell (0, 0).size(), 1u);
    EXPECT_EQ (group.zoneCell (127, 127).size(), 1u);
}

TEST_F (GroupZoneCells, AddZoneAdoptsTheZoneAndComputesItsValues)
{
    EXPECT_FALSE (group.addZone (nullptr));

    auto zone = std::make_unique<NZone> (engine);
    NZone* added = zone.get();
    EXPECT_EQ (added->zoneGain.load(), 0.0f);
    ASSERT_TRUE (group.addZone (std::move (zone)));

    EXPECT_EQ (added->group, &group);
    EXPECT_EQ (group.zoneAt (0), added);
    EXPECT_FLOAT_EQ (added->zoneGain.load(), 1.0f);
    EXPECT_EQ (group.zoneAt (1), nullptr);
    EXPECT_EQ (group.zoneAt (-1), nullptr);
}

TEST_F (GroupZoneCells, RemoveAllZonesEmptiesZonesAndCells)
{
    addZone (0, 127, 0, 127);
    addZone (10, 20, 0, 127);
    group.removeAllZones();
    EXPECT_EQ (group.zoneCount(), 0);
    EXPECT_EQ (occupiedCells(), 0);
}
