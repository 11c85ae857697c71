// A two-channel voice renders its runs several samples at a time, in memory or from its
// stream buffers; a one-channel voice in memory does too, through reads of its own, and one
// from disk renders sample by sample. Played side by side over runs of every length, a
// two-channel zone must give, channel by channel and bit for bit, what one-channel zones of
// the same channels give: same kernel steps per sample, same
// envelope, gains, loop wraps and end, and for disk voices the same stream positions and
// neighbours across every switch from one buffer to the next. Each case runs with the lanes
// four, eight and sixteen samples wide (where the processor has AVX2 and AVX-512), and with the
// two-channel voice's envelope stepped ahead before each run, as the engine does, which
// must change nothing either.

#include "VoiceTestSupport.h"

#include "engine/NEngineRun.h"
#include "engine/NEnvelopeAhead.h"
#include "engine/NStreamingThread.h"
#include "engine/NVoiceLanes.h"
#include "instrument/NSettingsField.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using namespace voicetest;

namespace
{
struct RunCase
{
    const char* name;
    int32_t mode;
    int32_t sixteenBit;
    uint32_t fileRate;   // 44100 x the frames advanced per sample
    bool looped;         // loop 300..700 of the 1000 frames, else play to the end
    int releaseAt;       // release (or kill) before this sample; -1 for never
    bool kill;
    float attackMs;
    float decayMs;
    bool ignoreVelocity;   // the gains move from the velocity's to the unscaled values
    bool pitchMoves;       // a bend that changes on every sample
    int32_t halfFrames = 0;   // disk voices with stream buffers of this many frames; 0: in memory
};

const RunCase runCases[] = {
    { "HighFloatLoopedBelowTheRoot", NInterpolationMode::high, 0, 33075, true, -1, false, 0.0f, 0.0f, false, false },
    { "HighSixteenBitLoopedFast", NInterpolationMode::high, 1, 131000, true, -1, false, 0.0f, 0.0f, false, false },
    { "MidFloatToTheSampleEnd", NInterpolationMode::mid, 0, 52000, false, -1, false, 0.0f, 0.0f, false, false },
    { "LowSixteenBitReleased", NInterpolationMode::low, 1, 50000, true, 900, false, 0.0f, 0.0f, false, false },
    { "HighSixteenBitKilledWhileItsGainsMove", NInterpolationMode::high, 1, 47000, true, 77, true, 0.0f, 0.0f, true, false },
    { "MidSixteenBitAttackAndDecay", NInterpolationMode::mid, 1, 39000, true, 1500, false, 2.0f, 5.0f, false, false },
    { "HighFloatUnderAMovingBend", NInterpolationMode::high, 0, 45000, true, 700, false, 1.0f, 0.0f, true, true },
    // Whole frames only, and every other sample on a whole frame: the frame reads.
    { "HighFloatAtTheRoot", NInterpolationMode::high, 0, 44100, true, -1, false, 0.0f, 0.0f, false, false },
    { "LowSixteenBitHalfFrames", NInterpolationMode::low, 1, 22050, false, -1, false, 0.0f, 0.0f, false, false },
    // Streamed: many buffer switches, the preload first.
    { "StreamedHighSixteenBitLoopedBelowTheRoot", NInterpolationMode::high, 1, 33075, true, -1, false, 0.0f, 0.0f, false, false, 64 },
    { "StreamedHighFloatLoopedFast", NInterpolationMode::high, 0, 131000, true, -1, false, 0.0f, 0.0f, false, false, 96 },
    { "StreamedMidSixteenBitToTheSampleEnd", NInterpolationMode::mid, 1, 52000, false, -1, false, 0.0f, 0.0f, false, false, 100 },
    { "StreamedHighFloatUnderAMovingBendReleased", NInterpolationMode::high, 0, 45000, true, 700, false, 1.0f, 0.0f, true, true, 128 },
    { "StreamedLowSixteenBitKilledWhileItsGainsMove", NInterpolationMode::low, 1, 47000, true, 77, true, 0.0f, 0.0f, true, false, 64 },
    { "StreamedHighSixteenBitAtTheRoot", NInterpolationMode::high, 1, 44100, true, -1, false, 0.0f, 0.0f, false, false, 64 },
    { "LowFloatAboveTheRootToTheSampleEnd", NInterpolationMode::low, 0, 61000, false, -1, false, 0.0f, 0.0f, false, false },
    { "StreamedMidFloatReleased", NInterpolationMode::mid, 0, 40000, true, 500, false, 0.0f, 0.0f, false, false, 80 },
};

// Failures name the case rather than its bytes.
void PrintTo (const RunCase& c, std::ostream* out)
{
    *out << c.name;
}

class VoiceRun : public ::testing::TestWithParam<std::tuple<RunCase, int, bool>>
{
protected:
    void SetUp() override
    {
        const int width = std::get<1> (GetParam());
        if (! setVoiceLaneWidth (width))
            GTEST_SKIP() << "no " << width << " lanes on this processor";
    }
    void TearDown() override { setVoiceLaneWidth (widthBefore); }

private:
    const int widthBefore = voiceLaneWidth();
};

std::string runName (const ::testing::TestParamInfo<VoiceRun::ParamType>& info)
{
    const int width = std::get<1> (info.param);
    return std::string (std::get<0> (info.param).name) + (width == 16 ? "SixteenLanes" : width == 8 ? "EightLanes" : "FourLanes")
           + (std::get<2> (info.param) ? "SteppedAhead" : "");
}

uint32_t bits (float value)
{
    return std::bit_cast<uint32_t> (value);
}
}

TEST_P (VoiceRun, TwoChannelsMatchOneChannelVoicesSampleBySample)
{
    const auto& c = std::get<0> (GetParam());
    const bool steppedAhead = std::get<2> (GetParam());
    VoiceRig rig (3);
    rig.engine.settings.interpolation = c.mode;
    rig.engine.settings.sixteenBitSamples = c.sixteenBit;
    if (c.halfFrames > 0)
    {
        // Fills made when a voice needs them, as in an offline render.
        NStreamingThread::unregisterClient (rig.engine);
        storeField (rig.engine.settings.diskStreaming, 1);
        rig.engine.settings.streamBufferFrames = c.halfFrames;
        rig.engine.createVoices();
        rig.engine.setOfflineRender (true);
    }
    constexpr size_t frames = 1000;
    const Signal left = sine (frames, 0.013);
    const Signal right = sine (frames, 0.031, 0.4f);
    NZone* zones[3] = { &rig.addZone (left, c.fileRate, &right), &rig.addZone (left, c.fileRate), &rig.addZone (right, c.fileRate) };
    for (NZone* zone : zones)
    {
        if (c.looped)
        {
            zone->settings.loopMode = NLoopMode::forwardLoop;
            zone->settings.loopStart = 300;
            zone->settings.loopEnd = 700;
        }
        zone->settings.attackTime = c.attackMs;
        zone->settings.decayTime = c.decayMs;
        zone->settings.sustainLevel = c.decayMs > 0.0f ? -12.0f : 0.0f;
        zone->settings.ignoreVelocity = c.ignoreVelocity ? 1 : 0;
        ASSERT_EQ (zone->streaming, c.halfFrames > 0);
        if (zone->streaming)
            zone->preload();
        zone->recomputeZone();
    }
    for (int v = 0; v < 3; ++v)
        ASSERT_TRUE (rig.voice (v).start (zones[v], 60, 90, 0));

    // The engine's values over a run, as the render gives them to every voice.
    NEngineRun run {};
    for (int i = 0; i < NEngineRun::maxLength; ++i)
    {
        run.pitchRatio[i] = c.pitchMoves ? 1.0f + 0.0007f * static_cast<float> (i % 50) : 1.0f;
        run.pitchChanging[i] = c.pitchMoves ? 1 : 0;
        run.lfoOutput[i] = 0.0f;
    }
    const NPitchInput input = run.pitchInput();

    // Runs of every length up to the longest, again and again; a run stepped ahead starts
    // at the run's first sample, as the engine's runs do.
    constexpr int samples = 6000;
    int played = 0;
    int length = 1;
    bool ended = false;
    while (played < samples && ! ended)
    {
        if (played >= c.releaseAt && c.releaseAt >= 0 && ! rig.voice (0).isReleasing())
            for (int v = 0; v < 3; ++v)
                c.kill ? rig.voice (v).kill() : rig.voice (v).release();
        const int from = steppedAhead ? 0 : played % 128;
        const int to = std::min (from + length, NEngineRun::maxLength);
        if (steppedAhead)
        {
            NEnvelopeStepper stepper (to);
            stepper.add (rig.voice (0).envelopeToStepAhead());
            stepper.finish();
        }
        float out[3][2][NEngineRun::maxLength] = {};
        // Stepped ahead, each run is rendered in two calls, so that the second takes the
        // levels from within the run.
        const auto renderRunOf = [&] (int v) {
            NVoice& voice = rig.voice (v);
            if (! steppedAhead || to - from < 2)
                return voice.renderRun (input, from, to, out[v][0], out[v][1]);
            const int split = from + (to - from) / 2;
            const int end = voice.renderRun (input, from, split, out[v][0], out[v][1]);
            return end < split ? end : voice.renderRun (input, split, to, out[v][0], out[v][1]);
        };
        int ends[3];
        for (int v = 0; v < 3; ++v)
            ends[v] = renderRunOf (v);
        ASSERT_EQ (ends[0], ends[1]) << "sample " << played;
        ASSERT_EQ (ends[0], ends[2]) << "sample " << played;
        for (int s = from; s < ends[0]; ++s)
        {
            ASSERT_EQ (bits (out[0][0][s]), bits (out[1][0][s])) << "left, sample " << played + s - from;
            ASSERT_EQ (bits (out[0][1][s]), bits (out[2][1][s])) << "right, sample " << played + s - from;
        }
        played += ends[0] - from;
        ended = ends[0] < to || ! rig.voice (0).isActive();
        EXPECT_EQ (rig.voice (0).isActive(), rig.voice (1).isActive());
        length = length % NEngineRun::maxLength + 1;
    }
    // The cases that end do so inside the samples played, the others play them all.
    EXPECT_EQ (ended, ! c.looped || c.releaseAt >= 0) << "after " << played << " samples";
}

INSTANTIATE_TEST_SUITE_P (Table, VoiceRun, ::testing::Combine (::testing::ValuesIn (runCases), ::testing::Values (4, 8, 16), ::testing::Bool()),
                          runName);
