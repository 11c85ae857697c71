#include "NZoneTestSupport.h"

#include "engine/NVoice.h"
#include "instrument/NGroup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

using namespace zonetest;

namespace
{
// 1 - e^(-1 / (ms * 44.1)): envelope coefficients at 44100 Hz.
constexpr float oneMs = 0.022420575f;
constexpr float hundredMs = 0.00022673166f;

class ZoneTest : public ZoneFixture, public ::testing::Test
{
protected:
    ZoneTest() { configure (engine, Mode::memory, true); }
};

// Frames 0..5999 with a "smpl" loop from 1000 to 5000 and unity note 60.
riff::Bytes loopedWave (uint16_t channels = 2)
{
    return countingWave (channels, 6000, { riff::sampler (60, { { 1000, 5000 } }) });
}

struct LoadCase
{
    const char* name;
    riff::Bytes wave;
    uint64_t frames;
    int32_t loopMode;
    uint64_t loopStart;
    uint64_t loopEnd;
    int32_t rootKey;
};

// Zones start with a record that a first sound must reset.
constexpr int32_t keptRootKey = 99;

const LoadCase loadCases[] = {
    { "SamplerLoopMakesALoopingZone", loopedWave(), 6000, NLoopMode::forwardLoop, 1000, 5000, 60 },
    { "NoSamplerChunkLoopsTheWholeSound", countingWave (1, 3000), 3000, NLoopMode::noLoop, 0, 2999, keptRootKey },
    { "SamplerWithoutLoopsGivesOnlyTheRootKey", countingWave (2, 3000, { riff::sampler (48, {}) }), 3000, NLoopMode::noLoop, 0, 2999, 48 },
    { "RootKeyIsASignedByte", countingWave (1, 10, { riff::sampler (200, {}) }), 10, NLoopMode::noLoop, 0, 9, -56 },
};

void PrintTo (const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

class ZoneLoad : public ZoneFixture, public ::testing::TestWithParam<LoadCase>
{
protected:
    ZoneLoad() { configure (engine, Mode::memory, true); }
};
} // namespace

TEST_P (ZoneLoad, FirstSoundSetsTheRecord)
{
    const auto& c = GetParam();
    NZone zone (engine);
    zone.settings.attackTime = 50.0f;
    zone.settings.decayTime = 60.0f;
    zone.settings.sustainLevel = -3.0f;
    zone.settings.releaseTime = 7.0f;
    zone.settings.loopMode = NLoopMode::oneShot;
    zone.settings.rootKey = keptRootKey;
    zone.settings.sampleStart = 3;

    ASSERT_TRUE (zone.loadSound (writeSound (c.wave), nullptr, 0));
    EXPECT_TRUE (zone.loaded);
    const NZoneSettings& s = zone.settings;
    EXPECT_EQ (s.loopMode, c.loopMode);
    EXPECT_EQ (s.loopStart, c.loopStart);
    EXPECT_EQ (s.loopEnd, c.loopEnd);
    EXPECT_EQ (s.rootKey, c.rootKey);
    EXPECT_EQ (s.sampleEnd, c.frames - 1);
    EXPECT_EQ (s.sampleStart, 3u);
    EXPECT_EQ (s.attackTime, 0.0f);
    EXPECT_EQ (s.decayTime, 0.0f);
    EXPECT_EQ (s.sustainLevel, 0.0f);
    EXPECT_EQ (s.releaseTime, 100.0f);
    EXPECT_EQ (zone.heldFrameCount(), c.frames);
}

INSTANTIATE_TEST_SUITE_P (Cases, ZoneLoad, ::testing::ValuesIn (loadCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (ZoneTest, LaterSoundKeepsTheEnvelopeLoopModeAndRootKey)
{
    auto zone = makeZone (writeSound (loopedWave()));
    ASSERT_TRUE (zone->loaded);
    NZoneSettings& s = zone->settings;
    s.attackTime = 10.0f;
    s.decayTime = 20.0f;
    s.sustainLevel = -6.0f;
    s.releaseTime = 300.0f;
    s.loopMode = NLoopMode::oneShot;
    s.rootKey = 70;
    s.sampleStart = 5;

    ASSERT_TRUE (zone->loadSound (writeSound (countingWave (1, 3000, { riff::sampler (30, {}) })), nullptr, 0));
    EXPECT_EQ (s.attackTime, 10.0f);
    EXPECT_EQ (s.decayTime, 20.0f);
    EXPECT_EQ (s.sustainLevel, -6.0f);
    EXPECT_EQ (s.releaseTime, 300.0f);
    EXPECT_EQ (s.loopMode, NLoopMode::oneShot);
    EXPECT_EQ (s.rootKey, 70);
    EXPECT_EQ (s.sampleStart, 5u);
    EXPECT_EQ (s.sampleEnd, 2999u);
    EXPECT_EQ (s.loopStart, 0u);
    EXPECT_EQ (s.loopEnd, 2999u);
    EXPECT_TRUE (zone->mono);
    EXPECT_EQ (zone->heldFrameCount(), 3000u);

    // A looped sound brings its loop points but not the loop mode.
    s.loopMode = NLoopMode::noLoop;
    ASSERT_TRUE (zone->loadSound (writeSound (loopedWave()), nullptr, 0));
    EXPECT_EQ (s.loopMode, NLoopMode::noLoop);
    EXPECT_EQ (s.loopStart, 1000u);
    EXPECT_EQ (s.loopEnd, 5000u);
    EXPECT_FALSE (zone->mono);
}

TEST_F (ZoneTest, UnreadableSoundsLeaveTheZoneNotLoadedAndWithoutData)
{
    const struct
    {
        const char* name;
        std::string path;
    } cases[] = {
        { "missing file", temp.file ("missing.wav").string() },
        { "not a WAV file", writeSound (riff::Bytes (64, 'x')) },
        { "a sound without frames", writeSound (countingWave (2, 0)) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto fresh = makeZone (c.path);
        EXPECT_FALSE (fresh->loaded);
        EXPECT_EQ (fresh->heldFrameCount(), 0u);
        EXPECT_NE (fresh->soundFile(), nullptr);

        // A zone that held a sound lets go of it and its data.
        auto reloaded = makeZone (writeSound (loopedWave()));
        ASSERT_TRUE (reloaded->loaded);
        EXPECT_FALSE (reloaded->loadSound (c.path, nullptr, 0));
        EXPECT_FALSE (reloaded->loaded);
        EXPECT_EQ (reloaded->heldFrameCount(), 0u);
        EXPECT_TRUE (reloaded->int16Data().empty());
        float left = 1.0f, right = 1.0f;
        reloaded->readZoneFrame (0, left, right);
        EXPECT_EQ (left, 0.0f);
        EXPECT_EQ (right, 0.0f);
    }
}

TEST_F (ZoneTest, LoadedZoneHasItsDerivedValues)
{
    auto zone = makeZone (writeSound (loopedWave()));
    EXPECT_FLOAT_EQ (zone->releaseCoefficient.load(), hundredMs);
    EXPECT_FLOAT_EQ (zone->attackCoefficient.load(), 1.0f);
    EXPECT_FLOAT_EQ (zone->sustainGain.load(), 1.0f);
    EXPECT_FLOAT_EQ (zone->zoneGain.load(), 1.0f);
    EXPECT_FLOAT_EQ (zone->leftPanGain.load(), 1.0f);
    EXPECT_FLOAT_EQ (zone->rightPanGain.load(), 1.0f);
}

TEST_F (ZoneTest, GroupSustainScaleBelowOneLowersTheSustain)
{
    auto zone = makeZone (writeSound (loopedWave()));
    zone->settings.sustainLevel = -6.0f;
    NZone& z = *zone;
    engine.groupAt (0)->settings.sustainScale = 0.5f;
    engine.groupAt (0)->addZone (std::move (zone));

    EXPECT_FLOAT_EQ (z.sustainGain.load(), 0.089125104f);   // -6 - 15 dB
    EXPECT_FLOAT_EQ (z.decayCoefficient.load(), oneMs);     // a lowered sustain needs a decay
}

TEST_F (ZoneTest, PreloadLengthIsTheStreamBufferLengthTheVoicesUse)
{
    const struct
    {
        int32_t stored;
        int32_t used;
    } cases[] = { { 1000, 1000 }, { 64, 64 }, { 441000, 441000 }, { 63, 44100 }, { 441001, 44100 }, { 0, 44100 } };
    for (const auto& c : cases)
    {
        configure (engine, Mode::streaming, true, c.stored);
        EXPECT_EQ (NZone (engine).preloadFrames, c.used) << "stored " << c.stored;
    }
}

namespace
{
// Sound length, sample type and channels of zones in memory and streaming mode.
class ZoneFrames : public ZoneFixture, public ::testing::TestWithParam<std::tuple<Mode, bool, int>>
{
protected:
    void SetUp() override
    {
        const auto [mode, sixteenBit, channels] = GetParam();
        configure (engine, mode, sixteenBit, 1000);
        zone = makeZone (writeSound (countingWave (static_cast<uint16_t> (channels), 3000)));
        ASSERT_TRUE (zone->loaded);
    }

    // The frame as readZoneFrame should give it.
    void expectFrame (uint64_t index, uint64_t frame)
    {
        const int channels = std::get<2> (GetParam());
        float left = 0.0f, right = 0.0f;
        zone->readZoneFrame (index, left, right);
        EXPECT_EQ (left, static_cast<float> (countingValue (frame, 0)) / 32768.0f) << "index " << index;
        EXPECT_EQ (right, static_cast<float> (countingValue (frame, channels == 1 ? 0 : 1)) / 32768.0f) << "index " << index;
    }

    std::unique_ptr<NZone> zone;
};
} // namespace

TEST_P (ZoneFrames, HoldsTheSoundOrItsPreloadInTheZonesSampleType)
{
    const auto [mode, sixteenBit, channels] = GetParam();
    const uint64_t held = mode == Mode::memory ? 3000 : 1000;
    EXPECT_EQ (zone->heldFrameCount(), held);
    EXPECT_EQ (zone->int16Data().size(), sixteenBit ? held * channels : 0u);
    EXPECT_EQ (zone->floatData().size(), sixteenBit ? 0u : held * channels);
    EXPECT_EQ (zone->mono, channels == 1);
    EXPECT_EQ (zone->soundFile()->channelCount(), channels);
    EXPECT_EQ (zone->soundFile()->sampleRate(), 44100);
}

TEST_P (ZoneFrames, ReadsFramesAndTheLastHeldFrameBeyondTheData)
{
    const uint64_t last = std::get<0> (GetParam()) == Mode::memory ? 2999 : 999;
    expectFrame (0, 0);
    expectFrame (10, 10);
    expectFrame (last, last);
    expectFrame (last + 1, last);
    expectFrame (UINT64_MAX, last);
}

std::string kindName (const ::testing::TestParamInfo<std::tuple<Mode, bool, int>>& info)
{
    const auto [mode, sixteenBit, channels] = info.param;
    return std::string (mode == Mode::memory ? "Memory" : "Streaming") + (sixteenBit ? "Int16" : "Float") + (channels == 1 ? "Mono" : "Stereo");
}

INSTANTIATE_TEST_SUITE_P (Kinds, ZoneFrames,
                          ::testing::Combine (::testing::Values (Mode::memory, Mode::streaming), ::testing::Bool(), ::testing::Values (1, 2)),
                          kindName);

TEST_F (ZoneTest, StreamingZoneOfAShortSoundHoldsSilenceAfterIt)
{
    configure (engine, Mode::streaming, false, 1000);
    auto zone = makeZone (writeSound (countingWave (2, 300)));
    ASSERT_EQ (zone->heldFrameCount(), 1000u);
    float left = 0.0f, right = 0.0f;
    zone->readZoneFrame (299, left, right);
    EXPECT_EQ (right, -300.0f / 32768.0f);
    for (uint64_t index : { 300u, 999u, 5000u })
    {
        zone->readZoneFrame (index, left, right);
        EXPECT_EQ (left, 0.0f) << index;
        EXPECT_EQ (right, 0.0f) << index;
    }
}

namespace
{
struct Positions
{
    uint64_t sampleStart, sampleEnd, loopStart, loopEnd;

    bool operator== (const Positions&) const = default;
};

void PrintTo (const Positions& p, std::ostream* os)
{
    *os << "{ start " << p.sampleStart << ", end " << p.sampleEnd << ", loop " << p.loopStart << ".." << p.loopEnd << " }";
}

Positions positionsOf (const NZoneSettings& s)
{
    return { s.sampleStart, s.sampleEnd, s.loopStart, s.loopEnd };
}

void setPositions (NZoneSettings& s, const Positions& p)
{
    s.sampleStart = p.sampleStart;
    s.sampleEnd = p.sampleEnd;
    s.loopStart = p.loopStart;
    s.loopEnd = p.loopEnd;
}
} // namespace

TEST_F (ZoneTest, ClampPositionsFitsThemToAHundredFrameSound)
{
    const struct
    {
        const char* name;
        Positions stored;
        Positions fitted;
    } cases[] = {
        { "start and end 0 give the first two frames", { 0, 0, 0, 0 }, { 0, 1, 0, 1 } },
        { "positions inside are kept", { 10, 90, 20, 80 }, { 10, 90, 20, 80 } },
        { "an end past the sound is the last frame", { 0, 500, 0, 99 }, { 0, 99, 0, 99 } },
        { "a huge end is compared unsigned", { 0, uint64_t { 1 } << 63, 10, 20 }, { 0, 99, 10, 20 } },
        { "a start past the sound ends before the end", { 200, 500, 0, 0 }, { 98, 99, 0, 1 } },
        { "a start at the end moves before it", { 50, 50, 50, 60 }, { 49, 50, 49, 50 } },
        { "a loop past the end ends at the end", { 0, 80, 50, 150 }, { 0, 80, 50, 80 } },
        { "a loop before the start starts at the start", { 20, 80, 10, 60 }, { 20, 80, 20, 60 } },
        { "an empty loop gets one frame", { 0, 99, 70, 70 }, { 0, 99, 69, 70 } },
        { "a loop ending at 0 gets one frame", { 0, 99, 0, 0 }, { 0, 99, 0, 1 } },
    };
    auto zone = makeZone (writeSound (countingWave (1, 100)));
    ASSERT_TRUE (zone->loaded);
    for (const auto& c : cases)
    {
        setPositions (zone->settings, c.stored);
        zone->clampPositions();
        EXPECT_EQ (positionsOf (zone->settings), c.fitted) << c.name;
    }
}

TEST_F (ZoneTest, ClampPositionsLeavesAZoneWithoutFramesAlone)
{
    const Positions stored { 5, 3, 9, 2 };
    NZone empty (engine);
    setPositions (empty.settings, stored);
    empty.clampPositions();
    EXPECT_EQ (positionsOf (empty.settings), stored);

    auto silent = makeZone (writeSound (countingWave (1, 0)));
    setPositions (silent->settings, stored);
    silent->clampPositions();
    EXPECT_EQ (positionsOf (silent->settings), stored);
}

TEST_F (ZoneTest, DestroyingAZoneStopsEveryVoiceOfTheInstrument)
{
    engine.createVoices();
    auto played = makeZone (writeSound (loopedWave()));
    auto other = makeZone (writeSound (loopedWave()));
    NVoice& first = *engine.voiceAt (0);
    NVoice& second = *engine.voiceAt (1);
    ASSERT_TRUE (first.start (played.get(), 60, 100, 0));
    ASSERT_TRUE (second.start (other.get(), 64, 100, 0));

    played.reset();
    EXPECT_FALSE (first.isActive());
    EXPECT_FALSE (second.isActive());
}
