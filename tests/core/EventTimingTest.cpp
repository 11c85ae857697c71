#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Controllers 20 to 29 are only stored, so their values show when an event ran.
constexpr int markerBase = 20;

class EventTiming : public ::testing::Test
{
protected:
    void SetUp() override { engine.setClock (clock.function()); }

    void postMarker (int marker, int value, int32_t offset)
    {
        engine.postEvent (0xB0, 0, static_cast<uint8_t> (markerBase + marker), static_cast<uint8_t> (value), offset);
    }

    int marker (int index) const { return engine.controllerValue (markerBase + index); }

    // Steps a block sample by sample; returns, for each marker, the sample index after
    // which it first held a non-zero value (-1 when it never did).
    std::vector<int> stepBlock (uint32_t samples, int markers)
    {
        std::vector<int> firstSeen (static_cast<size_t> (markers), -1);
        for (uint32_t j = 0; j < samples; ++j)
        {
            engine.processEvents (j, j == samples - 1);
            for (int m = 0; m < markers; ++m)
                if (firstSeen[m] < 0 && marker (m) != 0)
                    firstSeen[m] = static_cast<int> (j);
        }
        return firstSeen;
    }

    ManualClock clock;
    NInstrument engine;
};
}

TEST_F (EventTiming, EventsRunAtTheFirstSampleAtOrAfterTheirOffset)
{
    postMarker (0, 1, 0);
    postMarker (1, 1, 2);
    postMarker (2, 1, 2);
    postMarker (3, 1, 5);
    EXPECT_EQ (stepBlock (8, 4), (std::vector<int> { 0, 2, 2, 5 }));
}

TEST_F (EventTiming, OffsetsBeyondTheBlockRunAtItsLastSample)
{
    postMarker (0, 1, 8);
    postMarker (1, 1, 100000);
    EXPECT_EQ (stepBlock (8, 2), (std::vector<int> { 7, 7 }));
}

TEST_F (EventTiming, LargeOffsetHoldsBackLaterEventsInPostingOrder)
{
    postMarker (0, 5, 100);
    postMarker (1, 1, 1);
    postMarker (0, 9, 1);
    EXPECT_EQ (stepBlock (8, 2), (std::vector<int> { 7, 7 }));
    EXPECT_EQ (marker (0), 9);
}

TEST_F (EventTiming, SingleSampleBlockFlushesEverything)
{
    postMarker (0, 1, 0);
    postMarker (1, 1, 50);
    renderBlock (engine, 1);
    EXPECT_EQ (marker (0), 1);
    EXPECT_EQ (marker (1), 1);
}

TEST_F (EventTiming, EventsPostedDuringABlockWaitForTheNext)
{
    engine.processEvents (0, false);
    postMarker (0, 1, 0);
    engine.processEvents (1, false);
    engine.processEvents (2, true);
    EXPECT_EQ (marker (0), 0);
    EXPECT_EQ (stepBlock (4, 1), (std::vector<int> { 0 }));
}

TEST_F (EventTiming, NowLandsOnTheNextBlocksFirstSample)
{
    clock.milliseconds = 1000.0;
    renderBlock (engine, 8);
    clock.milliseconds = 1005.0;
    postMarker (0, 1, -1);
    postMarker (1, 1, -7);   // any negative offset means now
    EXPECT_EQ (stepBlock (8, 2), (std::vector<int> { 0, 0 }));
}

TEST_F (EventTiming, NowCountsWholeSampleRatesOfMillisecondsSinceTheBlockBegan)
{
    clock.milliseconds = 1000.0;
    renderBlock (engine, 8);
    clock.milliseconds = 1000.0 + 3 * 44100.0 + 10.0;
    postMarker (0, 1, -1);
    EXPECT_EQ (stepBlock (8, 1), (std::vector<int> { 3 }));
}

TEST (EventTimingDefaultClock, NowBeforeTheFirstBlockIsNotDelayedByTheClockOrigin)
{
    // The monotonic clock counts from boot; measured against a block time of 0 an event
    // posted before the first block would land far beyond it and hold back later events.
    NInstrument engine;
    engine.postEvent (0xB0, 0, markerBase, 1);
    engine.postEvent (0xB0, 0, markerBase + 1, 1, 0);
    engine.processEvents (0, false);
    EXPECT_EQ (engine.controllerValue (markerBase), 1);
    EXPECT_EQ (engine.controllerValue (markerBase + 1), 1);
}

TEST_F (EventTiming, BusyEngineKeepsEventsQueued)
{
    engine.setBusy (true);
    postMarker (0, 1, 0);
    engine.addHostEvent (0xB0, 0, markerBase + 1, 1, 3);
    renderBlock (engine, 8);
    EXPECT_EQ (marker (0), 0);
    EXPECT_EQ (marker (1), 0);

    engine.setBusy (false);
    EXPECT_EQ (stepBlock (8, 2), (std::vector<int> { 0, 3 }));
}

// The host's events go straight into the block's list; what other threads posted before
// one of them stays ahead of it, what they post after it comes behind it.
TEST_F (EventTiming, HostEventsKeepTheirPlaceAmongPostedOnes)
{
    postMarker (0, 1, 0);
    engine.addHostEvent (0xB0, 0, markerBase + 1, 1, 3);
    postMarker (2, 1, 0);   // behind the host's event, so held back to its sample
    engine.addHostEvent (0xB0, 0, markerBase + 3, 1, 5);
    EXPECT_EQ (stepBlock (8, 4), (std::vector<int> { 0, 3, 3, 5 }));
}

TEST_F (EventTiming, HostEventsBeyondTheBlockListAreDroppedAndCounted)
{
    const auto capacity = static_cast<int> (NInstrument::blockEventCapacity);
    for (int i = 0; i < capacity + 3; ++i)
        engine.addHostEvent (0xB0, 0, markerBase, static_cast<uint8_t> (1 + i % 100), 0);
    postMarker (1, 1, 0);   // finds the list full and waits in the queue
    EXPECT_EQ (engine.droppedHostEvents(), 3u);

    renderBlock (engine, 4);
    EXPECT_EQ (marker (0), 1 + (capacity - 1) % 100) << "the events kept ran in order";
    EXPECT_EQ (marker (1), 0);
    renderBlock (engine, 4);
    EXPECT_EQ (marker (1), 1);
    EXPECT_EQ (engine.droppedPostedEvents(), 0u);
}

TEST_F (EventTiming, DataBytesAboveSevenBitsAreMaskedIntoTableRange)
{
    // 0x80 | 20 names controller 20; a value of 200 keeps its low seven bits.
    engine.postEvent (0xBF, 0x10, 0x80 | markerBase, 200, 0);
    renderBlock (engine, 1);
    EXPECT_EQ (marker (0), 200 & 0x7F);
}
