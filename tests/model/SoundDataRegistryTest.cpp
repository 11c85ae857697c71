#include "instrument/NSoundDataRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace
{
NSoundDataKey pianoKey()
{
    return { "/sounds/piano C4.wav", 0, 0, true, 2, 1000 };
}

auto someData()
{
    return std::make_shared<const std::vector<int16_t>> (2000, int16_t { 7 });
}
} // namespace

TEST (SoundDataRegistry, FindsWhatWasPublishedUnderTheSameKeyOnly)
{
    struct Change
    {
        const char* name;
        std::function<void (NSoundDataKey&)> apply;
    };
    const Change changes[] = {
        { "path", [] (NSoundDataKey& k) { k.path += "x"; } },
        { "file", [] (NSoundDataKey& k) { k.file = 1; } },
        { "position", [] (NSoundDataKey& k) { k.position = 24; } },
        { "sampleType", [] (NSoundDataKey& k) { k.sixteenBit = false; } },
        { "channels", [] (NSoundDataKey& k) { k.channels = 1; } },
        { "frames", [] (NSoundDataKey& k) { k.frames = 999; } },
    };

    NSoundDataRegistry registry;
    const NSoundDataRegistry::Session session (registry);
    const auto data = someData();
    registry.publish<int16_t> (pianoKey(), data);
    EXPECT_EQ (registry.find<int16_t> (pianoKey()), data);
    EXPECT_EQ (registry.find<float> (pianoKey()), nullptr);
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        NSoundDataKey other = pianoKey();
        change.apply (other);
        EXPECT_EQ (registry.find<int16_t> (other), nullptr);
    }
}

TEST (SoundDataRegistry, SharesOnlyInsideASessionAndForgetsAtItsBothEnds)
{
    NSoundDataRegistry registry;
    const auto data = someData();
    registry.publish<int16_t> (pianoKey(), data);
    EXPECT_EQ (registry.find<int16_t> (pianoKey()), nullptr);

    {
        const NSoundDataRegistry::Session first (registry);
        EXPECT_EQ (registry.find<int16_t> (pianoKey()), nullptr);
        registry.publish<int16_t> (pianoKey(), data);
        EXPECT_EQ (registry.find<int16_t> (pianoKey()), data);
    }
    // The data is still held, yet neither after the read nor in the next read is it offered.
    EXPECT_EQ (registry.find<int16_t> (pianoKey()), nullptr);
    const NSoundDataRegistry::Session second (registry);
    EXPECT_EQ (registry.find<int16_t> (pianoKey()), nullptr);
}

TEST (SoundDataRegistry, KeepsNoDataAlive)
{
    NSoundDataRegistry registry;
    const NSoundDataRegistry::Session session (registry);
    auto data = someData();
    const std::weak_ptr<const std::vector<int16_t>> watch = data;
    registry.publish<int16_t> (pianoKey(), data);
    data.reset();
    EXPECT_TRUE (watch.expired());
    EXPECT_EQ (registry.find<int16_t> (pianoKey()), nullptr);
}
