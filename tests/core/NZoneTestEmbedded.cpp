#include "NZoneTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <latch>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

using namespace zonetest;

namespace
{
// Two stored samples whose values differ: A counts from frame 0, B from frame 10000.
constexpr uint32_t valuesOfB = 10000;

// Zones of samples stored in one shared instrument file, in either sample type.
class EmbeddedZone : public ZoneFixture, public ::testing::TestWithParam<bool>
{
protected:
    void store (Mode mode, int32_t bufferFrames)
    {
        configure (engine, mode, GetParam(), bufferFrames);
        const auto positions = writeEmbedded ({ writeSound (countingWave (2, 3000)),
                                                writeSound (countingWave (1, 2000, {}, valuesOfB)) });
        positionOfA = positions[0];
        positionOfB = positions[1];
    }

    std::unique_ptr<NZone> makeEmbedded (uint64_t position)
    {
        return std::make_unique<NZone> (engine, "", shared, position);
    }

    // The zone's data as stored values.
    static std::vector<int> dataOf (const NZone& zone)
    {
        const auto i16 = zone.int16Data();
        const auto f = zone.floatData();
        return zone.sixteenBit ? storedValues (std::vector<int16_t> (i16.begin(), i16.end()))
                               : storedValues (std::vector<float> (f.begin(), f.end()));
    }

    static const void* storageOf (const NZone& zone)
    {
        return zone.sixteenBit ? static_cast<const void*> (zone.int16Data().data()) : zone.floatData().data();
    }

    uint64_t positionOfA = 0;
    uint64_t positionOfB = 0;
};
} // namespace

TEST_P (EmbeddedZone, ZonesNamingOneStoredSampleEachHoldACopy)
{
    store (Mode::memory, 1000);
    auto first = makeEmbedded (positionOfA);
    auto second = makeEmbedded (positionOfA);
    auto other = makeEmbedded (positionOfB);
    ASSERT_TRUE (first->loaded && second->loaded && other->loaded);

    EXPECT_EQ (dataOf (*first), expectedValues ({ { 0, 3000 } }, 2));
    EXPECT_EQ (dataOf (*second), dataOf (*first));
    EXPECT_NE (storageOf (*first), storageOf (*second));
    EXPECT_EQ (dataOf (*other), expectedValues ({ { valuesOfB, 2000 } }, 1));

    // Stored samples carry no loop or root key.
    EXPECT_EQ (other->settings.loopMode, NLoopMode::noLoop);
    EXPECT_EQ (other->settings.loopEnd, 1999u);
    EXPECT_EQ (other->settings.rootKey, 0);
    EXPECT_EQ (other->settings.releaseTime, 100.0f);
}

TEST_P (EmbeddedZone, PositionsWithoutAStoredSampleAreNotLoaded)
{
    store (Mode::memory, 1000);
    EXPECT_FALSE (makeEmbedded (0)->loaded);   // the bytes before the first block
    EXPECT_FALSE ((std::make_unique<NZone> (engine, "", std::make_shared<NSharedInstrumentFile>(), positionOfA)->loaded));
}

TEST_P (EmbeddedZone, ConcurrentFillsOfTwoZonesGetTheirOwnFrames)
{
    constexpr int32_t frames = 64;
    store (Mode::streaming, frames);
    const auto a = makeEmbedded (positionOfA);
    const auto b = makeEmbedded (positionOfB);
    ASSERT_TRUE (a->loaded && b->loaded);

    std::atomic<int> wrongFills { 0 };
    std::latch start (2);
    const auto fillRepeatedly = [&] (NZone& zone, int channels, uint32_t firstValue, uint64_t soundFrames) {
        std::vector<int16_t> buffer16 (frames * 2);
        std::vector<float> bufferFloat (frames * 2);
        start.arrive_and_wait();
        for (uint64_t i = 0; i < 10000; ++i)
        {
            const uint64_t position = i * 37 % (soundFrames - frames);
            const auto expected = expectedValues ({ { firstValue + position, frames }, { std::nullopt, static_cast<uint64_t> (frames * (2 - channels)) } }, channels);
            std::vector<int> got;
            if (zone.sixteenBit)
            {
                std::fill (buffer16.begin(), buffer16.end(), untouchedValue);
                zone.fillStreamBuffer (position, std::span<int16_t> (buffer16));
                got = storedValues (buffer16);
            }
            else
            {
                std::fill (bufferFloat.begin(), bufferFloat.end(), untouchedValue / 32768.0f);
                zone.fillStreamBuffer (position, std::span<float> (bufferFloat));
                got = storedValues (bufferFloat);
            }
            if (got != expected)
                ++wrongFills;
        }
    };
    std::thread first (fillRepeatedly, std::ref (*a), 2, 0, 3000);
    std::thread second (fillRepeatedly, std::ref (*b), 1, valuesOfB, 2000);
    first.join();
    second.join();
    EXPECT_EQ (wrongFills.load(), 0);
}

TEST_P (EmbeddedZone, FileClosesWhenTheLastZoneReadingItGoes)
{
    store (Mode::memory, 1000);
    auto dropped = makeEmbedded (positionOfA);
    auto reloaded = makeEmbedded (positionOfB);
    const std::weak_ptr<NSharedInstrumentFile> file = shared;
    shared.reset();   // as the reader does once the instrument is read

    dropped.reset();
    EXPECT_FALSE (file.expired());
    ASSERT_TRUE (reloaded->loadSound (writeSound (countingWave (1, 10)), nullptr, 0));
    EXPECT_TRUE (file.expired());
}

INSTANTIATE_TEST_SUITE_P (SampleTypes, EmbeddedZone, ::testing::Bool(),
                          [] (const auto& info) { return std::string (info.param ? "Int16" : "Float"); });
