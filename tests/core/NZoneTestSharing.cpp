#include "NZoneTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace zonetest;

namespace
{
// Every frame held, as the voices read it.
std::vector<std::pair<float, float>> playedFrames (const NZone& zone)
{
    std::vector<std::pair<float, float>> frames (zone.heldFrameCount());
    for (uint64_t f = 0; f < frames.size(); ++f)
        zone.readZoneFrame (f, frames[f].first, frames[f].second);
    return frames;
}

// The first value held, of whichever sample type the zone holds; none without data.
const void* dataOf (const NZone& zone)
{
    return zone.sixteenBit ? static_cast<const void*> (zone.int16Data().data()) : zone.floatData().data();
}

class ZoneSharing : public ZoneFixture, public ::testing::TestWithParam<bool>
{
protected:
    ZoneSharing() { configure (engine, Mode::memory, GetParam()); }

    // A zone of the sound in the fixture's embedded file at position, else of the WAV file.
    std::unique_ptr<NZone> makeZone (const std::string& path, std::optional<uint64_t> position = std::nullopt)
    {
        if (position)
            return std::make_unique<NZone> (engine, std::string(), shared, *position);
        return ZoneFixture::makeZone (path);
    }

    NSoundDataKey keyOf (const std::string& path, int32_t channels, uint64_t frames) const
    {
        return { path, 0, 0, GetParam(), channels, frames };
    }
};

std::string sampleTypeName (const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Int16" : "Float";
}
} // namespace

TEST_P (ZoneSharing, ZonesOfTheSameSoundShareOneCopyAndPlayAsAZoneOfItsOwn)
{
    const std::string path = writeSound (countingWave (2, 3000, { riff::sampler (60, { { 100, 2000 } }) }));
    const uint64_t position = writeEmbedded ({ path })[0];
    for (const std::optional<uint64_t> embedded : { std::optional<uint64_t>(), std::optional<uint64_t> (position) })
    {
        SCOPED_TRACE (embedded ? "embedded" : "WAV file");
        const auto own = makeZone (path, embedded);   // outside a read: its own copy
        const NSoundDataRegistry::Session session (*engine.sharedSoundData());
        const auto first = makeZone (path, embedded);
        const auto second = makeZone (path, embedded);

        ASSERT_TRUE (first->loaded && second->loaded);
        EXPECT_NE (dataOf (*first), nullptr);
        EXPECT_EQ (dataOf (*second), dataOf (*first));
        EXPECT_NE (dataOf (*own), dataOf (*first));
        EXPECT_EQ (first->heldFrameCount(), 3000u);
        EXPECT_EQ (second->heldFrameCount(), 3000u);
        EXPECT_EQ (second->int16Data().size(), first->int16Data().size());
        EXPECT_EQ (second->floatData().size(), first->floatData().size());
        const auto played = playedFrames (*own);
        EXPECT_EQ (playedFrames (*first), played);
        EXPECT_EQ (playedFrames (*second), played);
    }
}

TEST_P (ZoneSharing, ZonesOfOtherDataEachHoldTheirOwn)
{
    using Zones = std::pair<std::unique_ptr<NZone>, std::unique_ptr<NZone>>;
    struct Case
    {
        const char* name;
        // Two zones of the same counting sound's values, read from the file at path.
        std::function<Zones (const std::string& path)> make;
    };
    const Case cases[] = {
        { "AnotherFile", [this] (const std::string& path) { return Zones { makeZone (path), makeZone (writeSound (countingWave (2, 3000))) }; } },
        { "AnotherEmbeddedSample",
          [this] (const std::string& path) {
              const auto positions = writeEmbedded ({ path, path });
              return Zones { makeZone (path, positions[0]), makeZone (path, positions[1]) };
          } },
        { "AnotherSampleType",
          [this] (const std::string& path) {
              auto first = makeZone (path);
              configure (engine, Mode::memory, ! GetParam());
              return Zones { std::move (first), makeZone (path) };
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        configure (engine, Mode::memory, GetParam());
        const NSoundDataRegistry::Session session (*engine.sharedSoundData());
        const auto [first, second] = c.make (writeSound (countingWave (2, 3000)));
        ASSERT_TRUE (first->loaded && second->loaded);
        EXPECT_NE (dataOf (*second), dataOf (*first));
        EXPECT_EQ (playedFrames (*second), playedFrames (*first));
    }
}

TEST_P (ZoneSharing, StreamingZonesShareAPreloadOfTheSameFramesOnly)
{
    configure (engine, Mode::streaming, GetParam(), 200);
    // Looped 100..150, so that a preload of 200 frames unrolls the loop.
    const std::string path = writeSound (countingWave (1, 3000, { riff::sampler (60, { { 100, 150 } }) }));
    // Another start, or another loop to unroll, is another preload.
    struct Case
    {
        const char* name;
        std::function<void (NZoneSettings&)> change;
    };
    const Case cases[] = {
        { "AnotherStart", [] (NZoneSettings& s) { s.sampleStart = 50; } },
        { "AnotherLoop", [] (NZoneSettings& s) { s.loopEnd = 120; } },
        { "NoLoop", [] (NZoneSettings& s) { s.loopMode = NLoopMode::noLoop; } },
    };
    // What a zone plays from a preload read for itself, outside an instrument read.
    const auto ownPreload = [this, &path] (const Case* c) {
        const auto zone = makeZone (path);
        if (c != nullptr)
        {
            c->change (zone->settings);
            zone->preload();
        }
        return playedFrames (*zone);
    };
    const auto unchanged = ownPreload (nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto alone = ownPreload (&c);
        ASSERT_NE (alone, unchanged);

        const NSoundDataRegistry::Session session (*engine.sharedSoundData());
        const auto first = makeZone (path);
        const auto second = makeZone (path);
        const auto changed = makeZone (path);
        EXPECT_EQ (dataOf (*second), dataOf (*first));
        EXPECT_EQ (dataOf (*changed), dataOf (*first));
        EXPECT_EQ (playedFrames (*second), unchanged);

        c.change (changed->settings);
        changed->preload();
        EXPECT_NE (dataOf (*changed), dataOf (*first));
        EXPECT_EQ (playedFrames (*changed), alone);
        EXPECT_EQ (playedFrames (*first), unchanged);
    }
}

TEST_P (ZoneSharing, ShortReadIsKeptButNotShared)
{
    // Stored as the other sample type: the embedded sound delivers no frame to this engine.
    configure (engine, Mode::memory, ! GetParam());
    const std::string path = writeSound (countingWave (2, 300));
    const uint64_t position = writeEmbedded ({ path })[0];
    configure (engine, Mode::memory, GetParam());

    const NSoundDataRegistry::Session session (*engine.sharedSoundData());
    const auto first = makeZone (path, position);
    const auto second = makeZone (path, position);
    EXPECT_NE (dataOf (*second), dataOf (*first));
    for (const NZone* zone : { first.get(), second.get() })
    {
        ASSERT_EQ (zone->heldFrameCount(), 300u);
        const std::vector<std::pair<float, float>> silence (300, { 0.0f, 0.0f });
        EXPECT_EQ (playedFrames (*zone), silence);
    }
}

TEST_P (ZoneSharing, WhatHappensToOneSharerLeavesTheOtherItsDataAndSound)
{
    const std::string path = writeSound (countingWave (2, 3000, { riff::sampler (60, { { 100, 2000 } }) }));
    const std::string other = writeSound (countingWave (1, 500, {}, 7000));
    struct Case
    {
        const char* name;
        // Changes the zone `changed`, which shares its data with another zone; false when the
        // zone is gone.
        std::function<bool (std::unique_ptr<NZone>& changed)> change;
        // What the changed zone plays afterwards, when it is still there.
        std::function<std::vector<std::pair<float, float>>()> changedPlays;
    };
    const auto wholeSound = [this, path] { return playedFrames (*makeZone (path)); };
    const Case cases[] = {
        { "LoadsAnotherSound",
          [&other] (std::unique_ptr<NZone>& changed) { return changed->loadSound (other, nullptr, 0); },
          [this, &other] { return playedFrames (*makeZone (other)); } },
        { "LoadsTheSameSoundAgain",
          [&path] (std::unique_ptr<NZone>& changed) { return changed->loadSound (path, nullptr, 0); }, wholeSound },
        { "FitsMovedPositions",
          [] (std::unique_ptr<NZone>& changed) {
              changed->settings.sampleStart = 2500;
              changed->settings.sampleEnd = 9000;
              changed->settings.loopStart = 0;
              changed->clampPositions();
              return true;
          },
          wholeSound },
        { "IsDestroyed",
          [] (std::unique_ptr<NZone>& changed) {
              changed.reset();
              return false;
          },
          nullptr },
    };
    const auto played = wholeSound();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::unique_ptr<NZone> first;
        std::unique_ptr<NZone> second;
        {
            const NSoundDataRegistry::Session session (*engine.sharedSoundData());
            first = makeZone (path);
            second = makeZone (path);
        }
        const void* data = dataOf (*first);
        ASSERT_EQ (dataOf (*second), data);
        const NZoneSettings kept = first->settings;

        if (c.change (second))
        {
            EXPECT_EQ (playedFrames (*second), c.changedPlays());
        }
        EXPECT_EQ (dataOf (*first), data);
        EXPECT_EQ (playedFrames (*first), played);
        EXPECT_EQ (first->settings.sampleStart, kept.sampleStart);
        EXPECT_EQ (first->settings.loopStart, kept.loopStart);
        EXPECT_EQ (first->settings.loopEnd, kept.loopEnd);
    }
}

TEST_P (ZoneSharing, SharedDataOutlivesEveryZoneButTheLastInAnyOrder)
{
    const std::string path = writeSound (countingWave (2, 3000));
    const NSoundDataKey key = keyOf (path, 2, 3000);
    const auto played = playedFrames (*makeZone (path));
    for (const bool firstGoesFirst : { true, false })
    {
        SCOPED_TRACE (firstGoesFirst ? "first destroyed first" : "second destroyed first");
        const NSoundDataRegistry::Session session (*engine.sharedSoundData());
        auto first = makeZone (path);
        auto second = makeZone (path);
        auto& goes = firstGoesFirst ? first : second;
        auto& stays = firstGoesFirst ? second : first;
        goes.reset();
        EXPECT_EQ (playedFrames (*stays), played);
        EXPECT_TRUE (GetParam() ? engine.sharedSoundData()->find<int16_t> (key) != nullptr
                                : engine.sharedSoundData()->find<float> (key) != nullptr);
        stays.reset();
        EXPECT_TRUE (GetParam() ? engine.sharedSoundData()->find<int16_t> (key) == nullptr
                                : engine.sharedSoundData()->find<float> (key) == nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P (SampleTypes, ZoneSharing, ::testing::Bool(), sampleTypeName);
