#include "instrument/NWholeSoundRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace
{
NWholeSoundKey pianoKey()
{
    return { "/sounds/piano C4.wav", 0, 0, true, 2, 1000 };
}

auto someData()
{
    return std::make_shared<const std::vector<int16_t>> (2000, int16_t { 7 });
}
} // namespace

TEST (WholeSoundRegistry, FindsWhatWasPublishedUnderTheSameKeyOnly)
{
    struct Change
    {
        const char* name;
        std::function<void (NWholeSoundKey&)> apply;
    };
    const Change changes[] = {
        { "path", [] (NWholeSoundKey& k) { k.path += "x"; } },
        { "file", [] (NWholeSoundKey& k) { k.file = 1; } },
        { "position", [] (NWholeSoundKey& k) { k.position = 24; } },
        { "sampleType", [] (NWholeSoundKey& k) { k.sixteenBit = false; } },
        { "channels", [] (NWholeSoundKey& k) { k.channels = 1; } },
        { "frames", [] (NWholeSoundKey& k) { k.frames = 999; } },
    };

    NWholeSoundRegistry registry;
    const NWholeSoundRegistry::Session session (registry);
    const auto data = someData();
    registry.publish<int16_t> (pianoKey(), data);
    EXPECT_EQ (registry.find<int16_t> (pianoKey()), data);
    EXPECT_EQ (registry.find<float> (pianoKey()), nullptr);
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        NWholeSoundKey other = pianoKey();
        change.apply (other);
        EXPECT_EQ (registry.find<int16_t> (other), nullptr);
    }
}

TEST (WholeSoundRegistry, SharesOnlyInsideASessionAndForgetsAtItsBothEnds)
{
    NWholeSoundRegistry registry;
    const auto data = someData();
    registry.publish<int16_t> (pianoKey(), data);
    EXPECT_EQ (registry.find<int16_t> (pianoKey()), nullptr);

    {
        const NWholeSoundRegistry::Session first (registry);
        EXPECT_EQ (registry.find<int16_t> (pianoKey()), nullptr);
        registry.publish<int16_t> (pianoKey(), data);
        EXPECT_EQ (registry.find<int16_t> (pianoKey()), data);
    }
    // The data is still held, yet neither after the read nor in the next read is it offered.
    EXPECT_EQ (registry.find<int16_t> (pianoKey()), nullptr);
    const NWholeSoundRegistry::Session second (registry);
    EXPECT_EQ (registry.find<int16_t> (pianoKey()), nullptr);
}

TEST (WholeSoundRegistry, KeepsNoDataAlive)
{
    NWholeSoundRegistry registry;
    const NWholeSoundRegistry::Session session (registry);
    auto data = someData();
    const std::weak_ptr<const std::vector<int16_t>> watch = data;
    registry.publish<int16_t> (pianoKey(), data);
    data.reset();
    EXPECT_TRUE (watch.expired());
    EXPECT_EQ (registry.find<int16_t> (pianoKey()), nullptr);
}
