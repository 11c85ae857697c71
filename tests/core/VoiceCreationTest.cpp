#include "engine/NDSVoice.h"
#include "engine/NInstrument.h"
#include "instrument/NSettingsField.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
struct VoiceCase
{
    const char* name;
    int32_t voiceCount;
    int32_t streamBufferFrames;
    int32_t sixteenBit;
    int32_t diskStreaming;
    int expectedVoices;
    int32_t expectedHalfFrames;   // 0 for in-memory voices
};

void PrintTo (const VoiceCase& c, std::ostream* os)
{
    *os << c.name;
}


const VoiceCase voiceCases[] = {
    { "DiskVoicesSixteenBit", 4, 100, 1, 1, 4, 100 },
    { "DiskVoicesFloat", 3, 64, 0, 1, 3, 64 },
    { "MemoryVoices", 5, 100, 1, 0, 5, 0 },
    { "LargestCounts", maximumVoiceCount, 64, 1, 1, maximumVoiceCount, 64 },
    { "MoreThan256Voices", 300, 64, 0, 1, 300, 64 },
    { "LargestBuffer", 1, 441000, 0, 1, 1, 441000 },
    { "ZeroVoicesFallBackTo32", 0, 100, 1, 1, 32, 100 },
    { "NegativeVoicesFallBackTo32", -3, 100, 1, 1, 32, 100 },
    { "TooManyVoicesPlayTheMost", maximumVoiceCount + 1, 100, 1, 1, maximumVoiceCount, 100 },
    { "FarTooManyVoicesPlayTheMost", 1 << 30, 100, 1, 1, maximumVoiceCount, 100 },
    { "TinyBufferFallsBackTo44100", 1, 63, 1, 1, 1, 44100 },
    { "ZeroBufferFallsBackTo44100", 1, 0, 1, 1, 1, 44100 },
    { "HugeBufferFallsBackTo44100", 1, 441001, 1, 1, 1, 44100 },
};

class CreateVoices : public ::testing::TestWithParam<VoiceCase>
{
};
}

TEST_P (CreateVoices, BuildsValidatedCountsAndZeroedHalves)
{
    const auto& c = GetParam();
    NInstrument engine;
    engine.settings.voiceCount = c.voiceCount;
    engine.settings.streamBufferFrames = c.streamBufferFrames;
    engine.settings.sixteenBitSamples = c.sixteenBit;
    storeField (engine.settings.diskStreaming, c.diskStreaming);
    const NInstrumentSettings stored = engine.settings;

    engine.createVoices();

    ASSERT_EQ (engine.builtVoiceCount(), c.expectedVoices);
    EXPECT_EQ (engine.voiceAt (c.expectedVoices), nullptr);
    EXPECT_EQ (engine.settings.voiceCount, stored.voiceCount);
    EXPECT_EQ (engine.settings.streamBufferFrames, stored.streamBufferFrames);

    for (int i = 0; i < engine.builtVoiceCount(); ++i)
    {
        auto* disk = dynamic_cast<NDSVoice*> (engine.voiceAt (i));
        if (c.expectedHalfFrames == 0)
        {
            EXPECT_EQ (disk, nullptr);
            continue;
        }
        ASSERT_NE (disk, nullptr);
        EXPECT_EQ (disk->halfFrameCount(), c.expectedHalfFrames);
        for (int half = 0; half < 2; ++half)
        {
            const auto values = static_cast<size_t> (c.expectedHalfFrames) * 2;
            const auto int16Values = disk->int16Half (half);
            const auto floatValues = disk->floatHalf (half);
            EXPECT_EQ (int16Values.size(), c.sixteenBit ? values : 0u);
            EXPECT_EQ (floatValues.size(), c.sixteenBit ? 0u : values);
            EXPECT_TRUE (std::all_of (int16Values.begin(), int16Values.end(), [] (int16_t v) { return v == 0; }));
            EXPECT_TRUE (std::all_of (floatValues.begin(), floatValues.end(), [] (float v) { return v == 0.0f; }));
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Table, CreateVoices, ::testing::ValuesIn (voiceCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (DestroyVoices, LeavesNoVoices)
{
    NInstrument engine;
    engine.destroyVoices();
    EXPECT_EQ (engine.builtVoiceCount(), 0);
    EXPECT_EQ (engine.voiceAt (0), nullptr);
    engine.releaseActiveVoices();
    engine.stopAllVoicesNow();
}

namespace
{
// A voice whose state a test can set and read, standing in for a started note.
class ProbeVoice : public NVoice
{
public:
    explicit ProbeVoice (NInstrument& engine) : NVoice (engine) {}
    void sound() { active = true; }
    void markStolen() { stealing = true; pendingZone = reinterpret_cast<NZone*> (this); }
    bool isKilled() const { return killed; }
    bool isStealing() const { return stealing; }
    bool hasPending() const { return pendingZone != nullptr; }
};
}

TEST (VoiceOperations, ReleaseAndKillActOnlyOnSoundingVoices)
{
    NInstrument engine;
    ProbeVoice idle (engine);
    idle.release();
    idle.kill();
    EXPECT_FALSE (idle.isReleasing());
    EXPECT_FALSE (idle.isKilled());

    ProbeVoice released (engine);
    released.sound();
    released.release();
    EXPECT_TRUE (released.isReleasing());
    EXPECT_FALSE (released.isKilled());

    ProbeVoice killed (engine);
    killed.sound();
    killed.kill();
    EXPECT_TRUE (killed.isReleasing());
    EXPECT_TRUE (killed.isKilled());
}

TEST (VoiceOperations, FinishEndsAndCancelPendingForgets)
{
    NInstrument engine;
    ProbeVoice voice (engine);
    voice.sound();
    voice.kill();
    voice.finish();
    EXPECT_FALSE (voice.isActive());
    EXPECT_FALSE (voice.isKilled());

    voice.markStolen();
    voice.cancelPending();
    EXPECT_FALSE (voice.isStealing());
    EXPECT_FALSE (voice.hasPending());
}
