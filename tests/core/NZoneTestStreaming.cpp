#include "NZoneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <tuple>
#include <vector>

using namespace zonetest;

namespace
{
constexpr uint64_t soundFrames = 6000;
constexpr int32_t bufferFrames = 1000;

struct FillCase
{
    const char* name;
    int32_t loopMode;
    uint64_t loopStart;
    uint64_t loopEnd;
    uint64_t position;
    std::vector<Run> expected;   // bufferFrames frames in all
    uint64_t next;
};

const FillCase fillCases[] = {
    { "LoopEndInsideTheBufferContinuesAtLoopStart", NLoopMode::forwardLoop, 1000, 5000, 4900, { { 4900, 100 }, { 1000, 900 } }, 1900 },
    { "ShortLoopIsRepeatedWhole", NLoopMode::forwardLoop, 4800, 5000, 4900, { { 4900, 100 }, { 4800, 200, 4 }, { 4800, 100 } }, 4900 },
    { "WholeLoopsWithoutRemainderContinueAtLoopStart", NLoopMode::forwardLoop, 4900, 5000, 4900, { { 4900, 100 }, { 4900, 100, 9 } }, 4900 },
    { "BufferEndingAtLoopEndReadsStraight", NLoopMode::forwardLoop, 1000, 5000, 4000, { { 4000, 1000 } }, 5000 },
    { "FillFromLoopEndStartsAtLoopStart", NLoopMode::forwardLoop, 1000, 5000, 5000, { { 1000, 1000 } }, 2000 },
    { "LoopModeAboveTwoLoopsToo", 3, 1000, 5000, 4900, { { 4900, 100 }, { 1000, 900 } }, 1900 },
    { "PositionPastLoopEndWrapsIntoTheLoop", NLoopMode::forwardLoop, 1000, 5000, 5100, { { 1100, 1000 } }, 2100 },
    // (2^32 + 100) mod 4000 = 3396: a distance cut to 32 bits would give 100.
    { "PositionFarPastLoopEndWrapsIn64Bits", NLoopMode::forwardLoop, 1000, 5000, 5000 + (uint64_t { 1 } << 32) + 100, { { 4396, 604 }, { 1000, 396 } }, 1396 },
    { "NoLoopReadsStraight", NLoopMode::noLoop, 1000, 5000, 2000, { { 2000, 1000 } }, 3000 },
    { "OneShotReadsThroughTheLoopEnd", NLoopMode::oneShot, 1000, 5000, 4900, { { 4900, 1000 } }, 5900 },
    { "StraightFillStopsAtTheEndOfTheSound", NLoopMode::noLoop, 0, 5999, 5500, { { 5500, 500 }, { std::nullopt, 500 } }, 6000 },
    { "EmptyLoopIsNotUnrolled", NLoopMode::forwardLoop, 3000, 3000, 2500, { { 2500, 1000 } }, 3500 },
    { "ReversedLoopIsNotUnrolled", NLoopMode::forwardLoop, 4000, 3000, 2500, { { 2500, 1000 } }, 3500 },
    // The loop runs past the sound's end: the missing frames keep their place in the buffer.
    { "LoopPastTheSoundLeavesItsMissingFramesUntouched", NLoopMode::forwardLoop, 1000, 6500, 5800, { { 5800, 200 }, { std::nullopt, 500 }, { 1000, 300 } }, 1300 },
    { "ShortLoopPastTheSoundLeavesItsMissingFramesUntouchedInEveryRepeat", 2, 5900, 6100, 5900,
      { { 5900, 100 }, { std::nullopt, 100 }, { 5900, 100 }, { std::nullopt, 100 }, { 5900, 100 }, { std::nullopt, 100 }, { 5900, 100 },
        { std::nullopt, 100 }, { 5900, 100 }, { std::nullopt, 100 } },
      5900 },
};

void PrintTo (const FillCase& c, std::ostream* os)
{
    *os << c.name;
}

class ZoneFill : public ZoneFixture, public ::testing::TestWithParam<std::tuple<FillCase, bool, int>>
{
protected:
    void SetUp() override
    {
        const auto& [c, sixteenBit, channels] = GetParam();
        configure (engine, Mode::streaming, sixteenBit, bufferFrames);
        zone = makeZone (writeSound (countingWave (static_cast<uint16_t> (channels), soundFrames)));
        ASSERT_TRUE (zone->loaded);
        zone->settings.loopMode = c.loopMode;
        zone->settings.loopStart = c.loopStart;
        zone->settings.loopEnd = c.loopEnd;
    }

    template <class Sample>
    void checkFill()
    {
        const auto& [c, sixteenBit, channels] = GetParam();
        std::vector<Sample> buffer (bufferFrames * static_cast<size_t> (channels), static_cast<Sample> (untouchedValue));
        if constexpr (std::is_same_v<Sample, float>)
            std::fill (buffer.begin(), buffer.end(), untouchedValue / 32768.0f);

        EXPECT_EQ (zone->fillStreamBuffer (c.position, std::span<Sample> (buffer)), c.next);
        EXPECT_EQ (storedValues (buffer), expectedValues (c.expected, channels));
    }

    std::unique_ptr<NZone> zone;
};
} // namespace

TEST_P (ZoneFill, UnrollsTheLoopIntoTheBuffer)
{
    if (std::get<1> (GetParam()))
        checkFill<int16_t>();
    else
        checkFill<float>();
}

std::string fillName (const ::testing::TestParamInfo<std::tuple<FillCase, bool, int>>& info)
{
    const auto& [c, sixteenBit, channels] = info.param;
    return std::string (c.name) + (sixteenBit ? "Int16" : "Float") + (channels == 1 ? "Mono" : "Stereo");
}

INSTANTIATE_TEST_SUITE_P (Cases, ZoneFill, ::testing::Combine (::testing::ValuesIn (fillCases), ::testing::Bool(), ::testing::Values (1, 2)),
                          fillName);

namespace
{
class ZoneStreaming : public ZoneFixture, public ::testing::Test
{
protected:
    ZoneStreaming() { configure (engine, Mode::streaming, true, bufferFrames); }

    std::vector<int> preloadValues() const
    {
        const auto data = zone->int16Data();
        return storedValues (std::vector<int16_t> (data.begin(), data.end()));
    }

    std::unique_ptr<NZone> zone;
};
} // namespace

TEST_F (ZoneStreaming, PreloadStartsAtSampleStart)
{
    zone = makeZone (writeSound (countingWave (2, soundFrames)));
    EXPECT_EQ (preloadValues(), expectedValues ({ { 0, 1000 } }, 2));

    zone->settings.sampleStart = 300;
    zone->preload();
    EXPECT_EQ (preloadValues(), expectedValues ({ { 300, 1000 } }, 2));
}

TEST_F (ZoneStreaming, PreloadUnrollsTheLoopLikeAFill)
{
    zone = makeZone (writeSound (countingWave (1, soundFrames, { riff::sampler (60, { { 1000, 1500 } }) })));
    zone->settings.sampleStart = 800;
    zone->preload();
    EXPECT_EQ (preloadValues(), expectedValues ({ { 800, 700 }, { 1000, 300 } }, 1));
}

TEST_F (ZoneStreaming, ClampPositionsPreloadsFromTheFittedStart)
{
    zone = makeZone (writeSound (countingWave (1, soundFrames)));
    zone->settings.sampleStart = 9000;
    zone->settings.sampleEnd = 9500;
    zone->clampPositions();
    ASSERT_EQ (zone->settings.sampleStart, 5998u);
    std::vector<int> expected = expectedValues ({ { 5998, 2 } }, 1);
    expected.resize (bufferFrames, 0);   // the preload is zero-filled after the sound's end
    EXPECT_EQ (preloadValues(), expected);
}

TEST_F (ZoneStreaming, FillWritesNoMoreThanTheDestinationHolds)
{
    zone = makeZone (writeSound (countingWave (2, soundFrames)));
    std::vector<int16_t> shortBuffer (2 * 10 + 2, untouchedValue);
    EXPECT_EQ (zone->fillStreamBuffer (100, std::span<int16_t> (shortBuffer).first (2 * 10 + 1)), 110u);
    EXPECT_EQ (storedValues (shortBuffer), expectedValues ({ { 100, 10 }, { std::nullopt, 1 } }, 2));
}

TEST_F (ZoneStreaming, FillOfASoundThatCannotBeReopenedLeavesTheBuffer)
{
    const std::string path = writeSound (countingWave (1, soundFrames));
    zone = makeZone (path);
    ASSERT_TRUE (zone->loaded);
    std::filesystem::remove (path);

    std::vector<int16_t> buffer (bufferFrames, untouchedValue);
    EXPECT_EQ (zone->fillStreamBuffer (2000, std::span<int16_t> (buffer)), 2000u);
    EXPECT_EQ (storedValues (buffer), expectedValues ({ { std::nullopt, 1000 } }, 1));
}

TEST_F (ZoneStreaming, EmptySamplerLoopDoesNotDivideByZeroInThePreload)
{
    zone = makeZone (writeSound (countingWave (1, soundFrames, { riff::sampler (60, { { 500, 500 } }) })));
    ASSERT_TRUE (zone->loaded);
    ASSERT_EQ (zone->settings.loopMode, NLoopMode::forwardLoop);
    EXPECT_EQ (preloadValues(), expectedValues ({ { 0, 1000 } }, 1));
}
