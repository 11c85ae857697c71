// A zone works for any owner of the narrow owner interface: the model builds and runs
// without the engine, and what a zone asks of its owner holds.

#include "instrument/NInstrumentSettings.h"
#include "instrument/NZone.h"
#include "instrument/NZoneOwner.h"

#include "RiffBuilder.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace
{
class RecordingOwner final : public NZoneOwner
{
public:
    const NInstrumentSettings& ownerSettings() const override { return settings; }
    float getSampleRate() const override { return outputRate; }
    void releaseZone (const NZone& zone) override { framesHeldWhenReleased.push_back (zone.heldFrameCount()); }
    NSoundDataRegistry* sharedSoundData() override { return registry; }

    NInstrumentSettings settings {};
    float outputRate = 44100.0f;
    std::vector<uint64_t> framesHeldWhenReleased;
    NSoundDataRegistry* registry = nullptr;   // none: the zones share nothing
};

std::string writeSilence (const TempFolder& temp, uint32_t frames)
{
    const auto path = temp.file ("silence.wav");
    EXPECT_TRUE (riff::writeFile (path, riff::wave (1, 16, riff::Bytes (frames * 2u, 0))));
    return path.string();
}
}

TEST (ZoneOwner, TheZoneTakesTheOwnersSampleTypeAndStreamingWhenMade)
{
    RecordingOwner owner;
    owner.settings.diskStreaming = 1;
    owner.settings.sixteenBitSamples = 0;
    owner.settings.streamBufferFrames = 5000;
    const NZone streamed (owner);
    EXPECT_TRUE (streamed.streaming);
    EXPECT_FALSE (streamed.sixteenBit);
    EXPECT_EQ (streamed.preloadFrames, usableStreamBufferFrames (owner.settings));

    owner.settings.diskStreaming = 0;
    owner.settings.sixteenBitSamples = 1;
    EXPECT_TRUE (streamed.streaming) << "a zone keeps what it was made with";
    const NZone inMemory (owner);
    EXPECT_FALSE (inMemory.streaming);
    EXPECT_TRUE (inMemory.sixteenBit);
}

TEST (ZoneOwner, EnvelopeRatesFollowTheOwnersOutputRate)
{
    RecordingOwner owner;
    NZone zone (owner);
    zone.settings.attackTime = 10.0f;
    for (const float rate : { 44100.0f, 96000.0f })
    {
        owner.outputRate = rate;
        zone.recomputeZone();
        const double samples = 10.0 * rate / 1000.0;
        EXPECT_FLOAT_EQ (zone.attackCoefficient.load(), static_cast<float> (1.0 - std::exp (-1.0 / samples))) << rate;
    }
}

TEST (ZoneOwner, ADestroyedZoneIsReleasedByItsOwnerWhileItStillHoldsItsData)
{
    TempFolder temp;
    RecordingOwner owner;
    owner.settings.sixteenBitSamples = 1;
    {
        const NZone zone (owner, writeSilence (temp, 300), nullptr, 0);
        ASSERT_TRUE (zone.loaded);
        EXPECT_TRUE (owner.framesHeldWhenReleased.empty());
    }
    EXPECT_EQ (owner.framesHeldWhenReleased, std::vector<uint64_t> { 300 });
}

TEST (ZoneOwner, ZonesShareSoundDataOnlyThroughTheirOwnersOpenRegistry)
{
    TempFolder temp;
    const std::string path = writeSilence (temp, 300);
    NSoundDataRegistry registry;
    struct Case
    {
        const char* name;
        NSoundDataRegistry* registry;
        bool open;
        bool shares;
    };
    const Case cases[] = {
        { "NoRegistry", nullptr, false, false },
        { "ClosedRegistry", &registry, false, false },
        { "OpenRegistry", &registry, true, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingOwner owner;
        owner.settings.sixteenBitSamples = 1;
        owner.registry = c.registry;
        std::optional<NSoundDataRegistry::Session> session;
        if (c.open)
            session.emplace (registry);
        const NZone first (owner, path, nullptr, 0);
        const NZone second (owner, path, nullptr, 0);
        ASSERT_EQ (second.int16Data().size(), 300u);
        EXPECT_EQ (second.int16Data().data() == first.int16Data().data(), c.shares);
    }
}
