#include "StreamRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <latch>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>

using namespace streamtest;
using zonetest::countingWave;

namespace
{
constexpr int32_t halfFrames = 256;
constexpr int blockSize = 64;
constexpr uint32_t soundFrames = 6000;

// A note played the same way by a streaming and a memory engine; optionally a second
// note that steals the only voice.
struct PlayCase
{
    const char* name;
    uint16_t channels;
    bool sixteenBit;
    uint32_t soundRate;   // the engine runs at 44100: 88200 plays two frames a sample
    int32_t loopMode;
    uint64_t loopStart;
    uint64_t loopEnd;
    uint64_t sampleStart;
    int samples;
    int stealAtBlock;     // -1: no second note
    uint8_t key = 60;     // the zone's root key is 60: other keys transpose
    // A sound that repeats every period frames (0: counts up over the whole sound). A loop
    // a whole number of periods long then has the loop's own frames on either side of it,
    // where a voice in memory interpolates with the frames beside the loop and a stream
    // with the loop unrolled.
    uint32_t period = 0;
};

void PrintTo (const PlayCase& c, std::ostream* os)
{
    *os << c.name;
}

riff::Bytes repeatingWave (uint16_t channels, uint32_t frames, uint32_t period, uint32_t rate)
{
    riff::Bytes samples;
    for (uint32_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            riff::appendLE (samples, static_cast<uint16_t> (zonetest::countingValue (f % period, c)), 2);
    return riff::wave (channels, 16, std::move (samples), rate);
}

// The streamed engine played every sample as the memory engine did, with no underrun, and
// sounded well past the preload, so the comparison covers the halves.
void expectStreamedAsInMemory (StreamRig& rig)
{
    EXPECT_EQ (rig.streamed().streamUnderruns(), 0u);
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < rig.referenceOut[ch].size(); ++i)
            ASSERT_EQ (rig.streamedOut[ch][i], rig.referenceOut[ch][i]) << "channel " << ch << " sample " << i;
    const auto& left = rig.referenceOut[0];
    EXPECT_TRUE (std::any_of (left.begin() + 3 * halfFrames, left.end(), [] (float v) { return v != 0.0f; }));
}

// The case's counting sound, with its loop and start, as the rig's one zone.
void addCaseSound (StreamRig& rig, const PlayCase& c)
{
    const riff::Bytes sound = c.period > 0 ? repeatingWave (c.channels, soundFrames, c.period, c.soundRate)
                                           : countingWave (c.channels, soundFrames, {}, 0, c.soundRate);
    rig.addSound (sound, [&c] (NZoneSettings& s) {
        s.loopMode = c.loopMode;
        if (c.loopEnd > 0)
        {
            s.loopStart = c.loopStart;
            s.loopEnd = c.loopEnd;
        }
        s.sampleStart = c.sampleStart;
    });
}

const PlayCase playCases[] = {
    { "StereoFloatAtUnity", 2, false, 44100, NLoopMode::noLoop, 0, 0, 0, 6100, -1 },
    { "MonoSixteenBitAtUnity", 1, true, 44100, NLoopMode::noLoop, 0, 0, 0, 6100, -1 },
    { "OctaveUpAcrossManyHalves", 2, true, 88200, NLoopMode::noLoop, 0, 0, 0, 3100, -1 },
    { "OctaveDownInterpolatesAcrossBoundaries", 2, false, 22050, NLoopMode::noLoop, 0, 0, 0, 4000, -1 },
    { "MonoOctaveDownInterpolatesAcrossBoundaries", 1, true, 22050, NLoopMode::noLoop, 0, 0, 0, 4000, -1 },
    { "FromASampleStart", 2, true, 44100, NLoopMode::noLoop, 0, 0, 1000, 4000, -1 },
    { "LoopEndingInsideThePreload", 2, true, 44100, NLoopMode::forwardLoop, 50, 200, 0, 3000, -1 },
    { "LoopAcrossHalfBoundaries", 1, false, 88200, NLoopMode::forwardLoop, 300, 1000, 0, 4000, -1 },
    { "LoopFromAStartInsideIt", 2, true, 44100, NLoopMode::forwardLoop, 300, 1000, 400, 3000, -1 },
    { "LoopModeAboveTwoLoopsToo", 2, true, 44100, 3, 300, 1000, 0, 3000, -1 },
    { "OneShotToItsEnd", 2, true, 88200, NLoopMode::oneShot, 0, 5999, 0, 3100, -1 },
    { "StolenVoiceRestartsItsStream", 2, true, 44100, NLoopMode::noLoop, 0, 0, 0, 3000, 10 },
    // Steps that are not a power of two: read positions that single precision rounds.
    { "FifthUpReadsWhereMemoryReads", 2, false, 44100, NLoopMode::noLoop, 0, 0, 0, 3000, -1, 67 },
    { "MonoFifthDownReadsWhereMemoryReads", 1, true, 44100, NLoopMode::noLoop, 0, 0, 0, 4000, -1, 53 },
    { "FifthUpFromASampleStart", 2, true, 44100, NLoopMode::noLoop, 0, 0, 1000, 3000, -1, 67 },
    { "FifthUpLoopsAcrossHalfBoundaries", 2, true, 44100, NLoopMode::forwardLoop, 300, 1000, 0, 4000, -1, 67, 700 },
    { "MonoNinthUpLoopsManyTimesAHalf", 1, false, 44100, NLoopMode::forwardLoop, 100, 300, 0, 4000, -1, 74, 200 },
    { "FifthUpLoopsFromAStartInsideIt", 2, true, 44100, NLoopMode::forwardLoop, 300, 1000, 400, 4000, -1, 67, 700 },
    { "FifthDownLoopsAcrossHalfBoundaries", 2, false, 44100, NLoopMode::forwardLoop, 300, 1000, 0, 4000, -1, 53, 700 },
    { "SampleRateRatioAcrossHalfBoundaries", 2, true, 48000, NLoopMode::noLoop, 0, 0, 0, 4000, -1 },
    { "StolenVoiceRestartsItsStreamAFifthDown", 2, true, 44100, NLoopMode::noLoop, 0, 0, 0, 4000, 10, 53 },
};

class StreamingPlayback : public ::testing::TestWithParam<PlayCase>
{
};
} // namespace

TEST_P (StreamingPlayback, PlaysExactlyAsTheSoundInMemory)
{
    const auto& c = GetParam();
    StreamRig rig (c.sixteenBit, halfFrames, 1);
    addCaseSound (rig, c);

    rig.post (0x90, c.key);
    for (int block = 0; block * blockSize < c.samples; ++block)
    {
        if (block == c.stealAtBlock)
            rig.post (0x90, c.key);
        rig.renderBlock (blockSize);
    }

    expectStreamedAsInMemory (rig);
}

INSTANTIATE_TEST_SUITE_P (Cases, StreamingPlayback, ::testing::ValuesIn (playCases),
                          [] (const auto& info) { return std::string (info.param.name); });

namespace
{
// A note whose pitch moves on every sample, over a loop read across many halves: a disk
// voice must read each sample where the voice in memory reads it, step by step of the
// moving pitch, through every switch to its next buffer.
struct MovingPitchCase
{
    const char* name;
    int32_t voiceMode;
    float glideMs;      // legato to a second key at the tenth block
    float lfoDepth;     // on pitch: semitones at the LFO's peak
    bool wheelMoves;    // a new pitch-wheel position every block
};

const MovingPitchCase movingPitchCases[] = {
    { "Vibrato", NVoiceMode::poly, 0.0f, 0.7f, false },
    { "GlideToASecondKey", NVoiceMode::legato, 40.0f, 0.0f, false },
    { "WheelSwingingUnderAVibratoAndAGlide", NVoiceMode::legato, 25.0f, 0.3f, true },
};

void PrintTo (const MovingPitchCase& c, std::ostream* os)
{
    *os << c.name;
}

class StreamingMovingPitch : public ::testing::TestWithParam<MovingPitchCase>
{
};
} // namespace

TEST_P (StreamingMovingPitch, PlaysExactlyAsTheSoundInMemory)
{
    const auto& c = GetParam();
    StreamRig rig (true, halfFrames, 2);
    for (NInstrument* engine : { &rig.streamed(), &rig.reference })
    {
        storeField (engine->settings.voiceMode, c.voiceMode);
        storeField (engine->settings.glideTime, c.glideMs);
        storeField (engine->settings.lfoTarget, static_cast<int32_t> (NLfoTarget::pitch));
        storeField (engine->settings.lfoShape, static_cast<int32_t> (NLfoShape::sine));
        storeField (engine->settings.lfoRate, 6.0f);
        storeField (engine->settings.lfoDepth, c.lfoDepth);
        engine->updateSettings();
    }
    rig.addSound (repeatingWave (2, soundFrames, 700, 44100), [] (NZoneSettings& s) {
        s.loopMode = NLoopMode::forwardLoop;
        s.loopStart = 300;
        s.loopEnd = 1000;
    });

    rig.post (0x90, 60);
    constexpr int blocks = 80;
    for (int block = 0; block < blocks; ++block)
    {
        if (block == 10 && c.glideMs > 0.0f)
            rig.post (0x90, 67);
        if (c.wheelMoves)
            rig.post (0xE0, 0, static_cast<uint8_t> ((block * 37) % 128));
        rig.renderBlock (blockSize);
    }

    expectStreamedAsInMemory (rig);
}

INSTANTIATE_TEST_SUITE_P (Cases, StreamingMovingPitch, ::testing::ValuesIn (movingPitchCases),
                          [] (const auto& info) { return std::string (info.param.name); });

namespace
{
// Offline the render makes a fill itself when it reaches a half before the service did, so
// every note plays as from memory whatever the service's pace, also with no service at
// all (a half read before its fill would sound silent or stale) and in blocks that span
// several halves.
class OfflineStreamingPlayback : public ::testing::TestWithParam<std::tuple<PlayCase, ServicePace, int>>
{
};
} // namespace

TEST_P (OfflineStreamingPlayback, PlaysExactlyAsTheSoundInMemoryWhateverTheServicePace)
{
    const auto& [c, pace, offlineBlockSize] = GetParam();
    StreamRig rig (c.sixteenBit, halfFrames, 1);
    addCaseSound (rig, c);
    rig.streamed().setOfflineRender (true);

    {
        PacedService service (rig.streamed(), pace);
        const int stealAtSample = c.stealAtBlock * blockSize;
        rig.post (0x90, c.key);
        for (int done = 0; done < c.samples; done += offlineBlockSize)
        {
            if (c.stealAtBlock >= 0 && done <= stealAtSample && stealAtSample < done + offlineBlockSize)
                rig.post (0x90, c.key);
            rig.renderBlock (offlineBlockSize, false);
        }
    }

    expectStreamedAsInMemory (rig);
}

INSTANTIATE_TEST_SUITE_P (Cases, OfflineStreamingPlayback,
                          ::testing::Combine (::testing::ValuesIn (playCases), ::testing::ValuesIn (servicePaces),
                                              ::testing::Values (blockSize, 5 * halfFrames + 13)),
                          [] (const auto& info) {
                              return std::string (std::get<0> (info.param).name) + "_" + std::get<1> (info.param).name + "_Block"
                                     + std::to_string (std::get<2> (info.param));
                          });

namespace
{
// Fills the streaming engine's voices the way the streaming thread would after a late
// wake-up: one service per request.
void serveLate (NInstrument& engine, int requests)
{
    for (int i = 0; i < requests; ++i)
        engine.serviceStreams();
}

bool allZero (const std::vector<float>& values, size_t from, size_t to)
{
    return std::all_of (values.begin() + static_cast<std::ptrdiff_t> (from), values.begin() + static_cast<std::ptrdiff_t> (to),
                        [] (float v) { return v == 0.0f; });
}
} // namespace

TEST (StreamingUnderrun, HalfReachedBeforeItsFillIsCountedAndSilentUntilTheFillArrives)
{
    StreamRig rig (true, halfFrames, 1);
    rig.addSound (countingWave (2, soundFrames, {}, 100));
    rig.post (0x90, 60);

    // No fill is made: the preload plays, then the first half is reached empty.
    const int withheldBlocks = (halfFrames + 2 * blockSize) / blockSize;
    for (int block = 0; block < withheldBlocks; ++block)
        rig.renderBlock (blockSize, false);
    EXPECT_EQ (rig.streamed().streamUnderruns(), 1u);
    const auto& left = rig.streamedOut[0];
    EXPECT_EQ (std::vector<float> (left.begin(), left.begin() + halfFrames),
               std::vector<float> (rig.referenceOut[0].begin(), rig.referenceOut[0].begin() + halfFrames));
    EXPECT_TRUE (allZero (left, halfFrames, left.size()));

    // Once served, the voice plays on where the stream is, in step with the memory voice.
    serveLate (rig.streamed(), 1);
    const size_t resumed = left.size();
    for (int block = 0; block < 20; ++block)
        rig.renderBlock (blockSize);
    EXPECT_EQ (rig.streamed().streamUnderruns(), 1u);
    EXPECT_EQ (std::vector<float> (rig.streamedOut[0].begin() + static_cast<std::ptrdiff_t> (resumed), rig.streamedOut[0].end()),
               std::vector<float> (rig.referenceOut[0].begin() + static_cast<std::ptrdiff_t> (resumed), rig.referenceOut[0].end()));
}

// A voice four times faster than the sound's rate plays one half per block. Two halves are
// handed back before the streaming thread wakes again: both must be refilled, in order.
TEST (StreamingUnderrun, BothHalvesHandedBackBeforeAServiceAreRefilledInOrder)
{
    StreamRig rig (false, halfFrames, 1);
    rig.addSound (countingWave (1, soundFrames, {}, 0, 4 * 44100));
    rig.post (0x90, 60);

    constexpr int firstLateBlock = 4;
    constexpr int lateBlocks = 2;
    for (int block = 0; block < firstLateBlock + lateBlocks; ++block)
        rig.renderBlock (blockSize, block < firstLateBlock);
    serveLate (rig.streamed(), lateBlocks);
    const size_t served = rig.streamedOut[0].size();
    for (int block = 0; block < 12; ++block)
        rig.renderBlock (blockSize);

    EXPECT_EQ (rig.streamed().streamUnderruns(), 1u);
    const auto& out = rig.streamedOut[0];
    const auto& expected = rig.referenceOut[0];
    const auto late = static_cast<size_t> ((firstLateBlock + 1) * blockSize);
    EXPECT_EQ (std::vector<float> (out.begin(), out.begin() + late), std::vector<float> (expected.begin(), expected.begin() + late));
    EXPECT_TRUE (allZero (out, late, served));
    EXPECT_EQ (std::vector<float> (out.begin() + static_cast<std::ptrdiff_t> (served), out.end()),
               std::vector<float> (expected.begin() + static_cast<std::ptrdiff_t> (served), expected.end()));
    EXPECT_TRUE (std::any_of (out.begin() + static_cast<std::ptrdiff_t> (served), out.end(), [] (float v) { return v != 0.0f; }));
}

namespace
{
// Zones whose samples are stored in one shared instrument file: a fill of them waits
// while the test holds the file's mutex, which stops a fill half-way at a known point.
class StreamingWithHeldFile : public StreamRig, public ::testing::Test
{
protected:
    StreamingWithHeldFile() : StreamRig (true, halfFrames, 1)
    {
        positions = writeEmbedded ({ writeSound (countingWave (2, 3000, {}, 100)), writeSound (countingWave (2, 3000, {}, 10000)) });
    }

    static void addEmbedded (NInstrument& owner, std::shared_ptr<NSharedInstrumentFile> file, uint64_t position, int keyLow, int keyHigh)
    {
        auto zone = std::make_unique<NZone> (owner, "", std::move (file), position);
        ASSERT_TRUE (zone->loaded);
        zone->settings.fixedPitch = 1;
        zone->settings.keyLow = keyLow;
        zone->settings.keyHigh = keyHigh;
        zone->settings.velocityHigh = 127;
        owner.groupAt (0)->addZone (std::move (zone));
    }

    std::vector<uint64_t> positions;
};
} // namespace

TEST_F (StreamingWithHeldFile, FillForAnEarlierStartIsDropped)
{
    addEmbedded (engine, shared, positions[0], 0, 63);
    addEmbedded (engine, shared, positions[1], 64, 127);
    NDSVoice& voice = diskVoice (0);
    Channels out;
    engine.postEvent (0x90, 0, 40, 127, 0);
    renderInto (engine, out, 1);

    {
        std::unique_lock held (shared->mutex);
        std::thread streaming ([&voice] { voice.serviceNextFill(); });
        // Time for the fill of the first start to reach the file and wait there.
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        engine.stopAllVoicesNow();
        engine.postEvent (0x90, 0, 80, 127, 0);
        renderInto (engine, out, 1);
        held.unlock();
        streaming.join();
    }

    // The second start's first half is not served yet: the first start's fill in it
    // must not count as ready.
    out = {};
    renderInto (engine, out, halfFrames + blockSize);
    EXPECT_EQ (engine.streamUnderruns(), 1u);
    EXPECT_TRUE (allZero (out[0], halfFrames, out[0].size()));

    engine.serviceStreams();
    out = {};
    renderInto (engine, out, blockSize);
    // The second zone's values start at 10000 / 32768; the first one's stay below 0.1.
    EXPECT_TRUE (std::all_of (out[0].begin(), out[0].end(), [] (float v) { return v > 0.15f; }));
}

TEST_F (StreamingWithHeldFile, EngineDestroyedWhileAFillReadsTheFileWaitsForIt)
{
    auto other = std::make_unique<NInstrument>();
    configureEngine (*other, true, true, halfFrames, 4);
    addEmbedded (*other, shared, positions[0], 0, 127);

    std::latch fileHeld (1);
    std::thread holder ([this, &fileHeld] {
        std::lock_guard held (shared->mutex);
        fileHeld.count_down();
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    });
    fileHeld.wait();
    for (uint8_t key = 60; key < 64; ++key)
        other->postEvent (0x90, 0, key, 100, 0);
    Channels out;
    renderInto (*other, out, blockSize);
    // The streaming thread wakes and waits for the file inside a fill of the voices.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    other.reset();
    holder.join();
    EXPECT_TRUE (NStreamingThread::isRunning());
}
