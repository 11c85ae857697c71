#include "NamedCases.h"
#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace voicetest;

namespace
{
// Ramp values back to the frame positions they were read at.
double framePosition (float value)
{
    return static_cast<double> (value) * 32768.0;
}

struct LoopCase
{
    const char* name;
    uint64_t sampleStart;
    uint64_t loopStart;
    uint64_t loopEnd;
    uint32_t fileRate;                  // 44100 x the frames advanced per sample
    std::vector<double> positions;      // read positions of the first samples
};

const LoopCase loopCases[] = {
    { "WrapKeepsTheFraction", 999, 200, 1000, 55125, { 999.0, 200.25, 201.5, 202.75 } },
    { "WrapFromExactlyTheLoopEnd", 998, 200, 1000, 44100, { 998.0, 999.0, 200.0, 201.0 } },
    // A step longer than the loop wraps with the remainder and stays inside the loop.
    { "LoopShorterThanOneStepKeepsTheVoiceInsideTheLoop", 100, 100, 102, 110250, { 100.0, 100.5, 101.0, 101.5, 100.0, 100.5 } },
    { "LoopOfOneFrame", 50, 50, 51, 55125, { 50.0, 50.25, 50.5, 50.75, 50.0 } },
};

class VoiceLoop : public ::testing::TestWithParam<LoopCase>
{
};
}

TEST_P (VoiceLoop, WrapsAtTheStatedPositions)
{
    const auto& c = GetParam();
    VoiceRig rig;
    rig.engine.settings.interpolation = NInterpolationMode::low;
    NZone& zone = rig.addZone (ramp (2000), c.fileRate);
    zone.settings.loopMode = NLoopMode::forwardLoop;
    zone.settings.sampleStart = c.sampleStart;
    zone.settings.loopStart = c.loopStart;
    zone.settings.loopEnd = c.loopEnd;
    ASSERT_TRUE (rig.voice().start (&zone, 60, 127, 0));

    const Played played = play (rig.voice(), 20000);
    for (size_t n = 0; n < c.positions.size(); ++n)
        EXPECT_DOUBLE_EQ (framePosition (played.left[n]), c.positions[n]) << "sample " << n;

    // The voice never leaves the loop once it got there, and never ends.
    EXPECT_EQ (played.audible, 20000);
    for (size_t n = c.positions.size(); n < played.left.size(); ++n)
    {
        ASSERT_GE (framePosition (played.left[n]), static_cast<double> (c.loopStart)) << "sample " << n;
        ASSERT_LE (framePosition (played.left[n]), static_cast<double> (c.loopEnd)) << "sample " << n;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, VoiceLoop, ::testing::ValuesIn (loopCases), CaseName());

namespace
{
struct EndCase
{
    const char* name;
    int32_t loopMode;
    uint64_t sampleStart;
    uint64_t sampleEnd;
    uint64_t loopStart;
    uint64_t loopEnd;
    int expectedAudible;   // the sample that reaches sampleEnd is not played
};

const EndCase endCases[] = {
    { "NoLoopEndsAtSampleEnd", NLoopMode::noLoop, 0, 999, 100, 500, 998 },
    { "OneShotIgnoresItsLoop", NLoopMode::oneShot, 0, 999, 100, 500, 998 },
    { "StartAndEndInside", NLoopMode::noLoop, 500, 600, 0, 999, 99 },
    { "LoopBeyondSampleEndIsNeverReached", NLoopMode::forwardLoop, 0, 600, 700, 900, 599 },
    { "LoopPointsOutOfOrderDoNotWrap", NLoopMode::forwardLoop, 0, 800, 500, 300, 799 },
};

class VoiceEnd : public ::testing::TestWithParam<EndCase>
{
};
}

TEST_P (VoiceEnd, EndsWhenThePositionReachesSampleEnd)
{
    const auto& c = GetParam();
    VoiceRig rig;
    rig.engine.settings.interpolation = NInterpolationMode::low;
    NZone& zone = rig.addZone (ramp (1000));
    zone.settings.loopMode = c.loopMode;
    zone.settings.sampleStart = c.sampleStart;
    zone.settings.sampleEnd = c.sampleEnd;
    zone.settings.loopStart = c.loopStart;
    zone.settings.loopEnd = c.loopEnd;
    zone.recomputeZone();
    NVoice& voice = rig.voice();
    ASSERT_TRUE (voice.start (&zone, 60, 127, 0));

    const Played played = play (voice, 2000);
    EXPECT_EQ (played.audible, c.expectedAudible);
    EXPECT_FALSE (voice.isActive());
    for (int n = 0; n < played.audible; ++n)
        ASSERT_DOUBLE_EQ (framePosition (played.left[static_cast<size_t> (n)]), static_cast<double> (c.sampleStart + n));
}

INSTANTIATE_TEST_SUITE_P (Table, VoiceEnd, ::testing::ValuesIn (endCases), CaseName());

namespace
{
// A voice that records the frames its interpolated read asks for.
class RecordingVoice : public NVoice
{
public:
    explicit RecordingVoice (NInstrument& engine) : NVoice (engine) {}

    void readAt (double framePosition, float& left, float& right)
    {
        frames.clear();
        readInterpolated (framePosition, left, right);
    }

    double readPosition() const { return position; }

    std::vector<int64_t> frames;

protected:
    void readFrame (int64_t index, float& left, float& right, bool otherBuffer) override
    {
        frames.push_back (index);
        NVoice::readFrame (index, left, right, otherBuffer);
    }
};

struct ReadCase
{
    const char* name;
    double position;
    std::vector<int64_t> frames;
};

const ReadCase readCases[] = {
    { "WholePositionReadsOneFrame", 10.0, { 10 } },
    { "FirstFrameReadsOneFrame", 0.0, { 0 } },
    { "FractionReadsFourNeighbours", 10.5, { 9, 10, 11, 12 } },
    { "NoFrameBeforeTheFirst", 0.25, { 0, 1, 2 } },
};

class VoiceRead : public ::testing::TestWithParam<ReadCase>
{
};
}

TEST_P (VoiceRead, ReadsTheNeighboursTheKernelNeeds)
{
    const auto& c = GetParam();
    VoiceRig rig;
    NZone& zone = rig.addZone (ramp (100));
    RecordingVoice voice (rig.engine);
    ASSERT_TRUE (voice.start (&zone, 60, 127, 0));

    float left = -1.0f, right = -1.0f;
    voice.readAt (c.position, left, right);
    EXPECT_EQ (voice.frames, c.frames);
    if (c.frames.size() == 1)
        EXPECT_EQ (framePosition (left), c.position);   // exact, whatever the kernel
    EXPECT_EQ (left, right);                            // a mono zone
}

INSTANTIATE_TEST_SUITE_P (Table, VoiceRead, ::testing::ValuesIn (readCases), CaseName());

TEST (VoiceRead, LeftNeighbourBeforeTheFirstFrameIsSilence)
{
    VoiceRig rig;
    rig.engine.settings.interpolation = NInterpolationMode::mid;
    NZone& zone = rig.addZone (constant (100, 0.5f));
    RecordingVoice voice (rig.engine);
    ASSERT_TRUE (voice.start (&zone, 60, 127, 0));

    float atStart = 0.0f, inside = 0.0f, unused = 0.0f;
    voice.readAt (0.5, atStart, unused);
    voice.readAt (10.5, inside, unused);
    EXPECT_EQ (inside, 0.5f);
    // Catmull-Rom at x = 0.5 with y-1 = 0 and the others 0.5: c1 = 0.25, c2 = -0.5, c3 = 0.25.
    EXPECT_FLOAT_EQ (atStart, 0.53125f);
}

TEST (VoiceRead, StereoZoneKeepsItsChannelsApart)
{
    VoiceRig rig;
    const Signal left = ramp (100);
    const Signal right = constant (100, -0.25f);
    NZone& zone = rig.addZone (left, 44100, &right);
    RecordingVoice voice (rig.engine);
    ASSERT_TRUE (voice.start (&zone, 60, 127, 0));

    for (double position : { 20.0, 20.5 })
    {
        float l = 0.0f, r = 0.0f;
        voice.readAt (position, l, r);
        EXPECT_NEAR (framePosition (l), position, 0.01);
        EXPECT_NEAR (r, -0.25f, 1e-4f);
    }
}

// A voice playing from memory reads its zone's data on a path of its own, without the
// virtual frame reads: it must play exactly what those reads give, from the first frame
// (no left neighbour) to the last ones (neighbours limited to the last frame held), in
// every mode and sample type. Gains and level are 1, so the samples are the reads.
TEST (VoiceRead, MemoryVoicePlaysWhatTheFrameReadsGive)
{
    for (const int32_t mode : { NInterpolationMode::low, NInterpolationMode::mid, NInterpolationMode::high })
        for (const int32_t sixteenBit : { 0, 1 })
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << ", 16-bit " << sixteenBit);
            VoiceRig rig;
            rig.engine.settings.interpolation = mode;
            rig.engine.settings.sixteenBitSamples = sixteenBit;
            const Signal left = sine (40, 0.07);
            const Signal right = sine (40, 0.11, 0.3f);
            NZone& zone = rig.addZone (left, 33075, &right);   // 0.75 frames per sample
            RecordingVoice voice (rig.engine);
            ASSERT_TRUE (voice.start (&zone, 60, 127, 0));

            int played = 0;
            for (;; ++played)
            {
                const auto position = static_cast<float> (voice.readPosition());
                float readLeft = 0.0f, readRight = 0.0f;
                voice.readAt (position, readLeft, readRight);
                float l = 0.0f, r = 0.0f;
                if (! voice.render (l, r))
                    break;
                ASSERT_EQ (l, readLeft) << "position " << position;
                ASSERT_EQ (r, readRight) << "position " << position;
            }
            EXPECT_GE (played, 50);
        }
}

namespace
{
class UnknownInterpolation : public ::testing::TestWithParam<int32_t>
{
};
}

TEST_P (UnknownInterpolation, PlaysSilenceAndEndsNormally)
{
    VoiceRig rig;
    rig.engine.settings.interpolation = GetParam();
    NZone& zone = rig.addZone (constant (1000, 0.5f));
    NVoice& voice = rig.voice();
    ASSERT_TRUE (voice.start (&zone, 60, 127, 0));   // whole positions, as at the root key
    const Played whole = play (voice, 2000);
    ASSERT_TRUE (voice.start (&zone, 61, 127, 0));   // fractional positions
    const Played fractional = play (voice, 2000);

    EXPECT_EQ (whole.audible, 998);
    EXPECT_FALSE (voice.isActive());
    EXPECT_NEAR (fractional.audible, 998 / std::exp2 (1.0 / 12.0), 1.0);
    for (const Played* played : { &whole, &fractional })
        EXPECT_TRUE (std::all_of (played->left.begin(), played->left.end(), [] (float v) { return v == 0.0f; }));
}

INSTANTIATE_TEST_SUITE_P (Modes, UnknownInterpolation, ::testing::Values (-1, 3, 1000));

namespace
{
// A voice that sounds a constant and is then stolen for a ramp, with linear reads.
class VoiceSteal : public ::testing::Test
{
protected:
    VoiceSteal() { rig.engine.settings.interpolation = NInterpolationMode::low; }

    void soundThenSteal (uint8_t pendingKey, uint8_t pendingTag)
    {
        ASSERT_TRUE (voice.start (&first, 60, 127, 0));
        play (voice, 10);
        voice.steal();
        EXPECT_TRUE (voice.isStealing());
        ASSERT_FALSE (voice.start (&second, pendingKey, 127, pendingTag));
        EXPECT_EQ (voice.zone(), &first);
    }

    VoiceRig rig;
    NZone& first = rig.addZone (constant (40000, 0.0625f));
    NZone& second = rig.addZone (ramp (40000));
    NVoice& voice = rig.voice();
};
}

TEST_F (VoiceSteal, PendingNoteStartsAfterTheFade)
{
    soundThenSteal (64, 2);

    int fade = 0;
    float l = 0.0f, r = 0.0f;
    while (voice.zone() == &first && fade < 1000)
    {
        ASSERT_TRUE (voice.render (l, r));
        ++fade;
    }
    EXPECT_NEAR (fade, 44, 1);
    EXPECT_EQ (l, 0.0f);   // the sample on which the pending note starts is silent
    EXPECT_FALSE (voice.isStealing());
    EXPECT_TRUE (voice.isActive());
    EXPECT_EQ (voice.key(), 64);
    EXPECT_EQ (voice.channelTag(), 2);

    // That sample advanced the new note by one step: it is heard from frame 1 + 4 semitones.
    ASSERT_TRUE (voice.render (l, r));
    EXPECT_NEAR (framePosition (l), std::exp2 (4.0 / 12.0), 1e-3);
}

TEST_F (VoiceSteal, StealingTwiceEndsAtOnceAndStartsThePendingNote)
{
    soundThenSteal (62, 0);

    voice.steal();
    EXPECT_TRUE (voice.isActive());
    EXPECT_FALSE (voice.isStealing());
    EXPECT_FALSE (voice.isReleasing());
    EXPECT_EQ (voice.zone(), &second);
    EXPECT_EQ (voice.key(), 62);

    // The caller's start then meets a sounding voice: a transition to the new key.
    ASSERT_TRUE (voice.start (&first, 65, 127, 0));
    EXPECT_EQ (voice.zone(), &second);
    EXPECT_EQ (voice.key(), 65);
}

TEST_F (VoiceSteal, CancelledPendingNoteLetsTheFadeGoOnAtTheReleaseRate)
{
    soundThenSteal (62, 0);
    play (voice, 10);

    voice.cancelPending();
    EXPECT_FALSE (voice.isStealing());
    EXPECT_FALSE (voice.matchesPending (62, 0));
    const Played rest = play (voice, 10000);
    EXPECT_GT (rest.audible, 3000);   // the zone's 100 ms release, not the fast fade
    EXPECT_FALSE (voice.isActive());
    EXPECT_EQ (voice.zone(), &first);
}

TEST_F (VoiceSteal, StealingAnIdleVoiceLeavesItFreeToStart)
{
    voice.steal();
    EXPECT_FALSE (voice.isStealing());
    ASSERT_TRUE (voice.start (&first, 60, 127, 0));
    EXPECT_EQ (play (voice, 10).audible, 10);
}

TEST_F (VoiceSteal, FinishingAStolenVoiceStartsItsPendingNote)
{
    soundThenSteal (62, 0);

    voice.finish();
    EXPECT_TRUE (voice.isActive());
    EXPECT_EQ (voice.zone(), &second);
    voice.finish();
    EXPECT_FALSE (voice.isActive());
}

namespace
{
struct PendingCase
{
    const char* name;
    uint8_t pendingTag;
    uint8_t key;
    uint8_t tag;
    bool matches;
};

const PendingCase pendingCases[] = {
    { "SameKeyAndTag", 3, 64, 3, true },
    { "OtherTag", 3, 64, 4, false },
    { "OtherKey", 3, 65, 3, false },
    { "UntaggedNoteMatchesEveryTag", 0, 64, 9, true },
};

class VoicePending : public ::testing::TestWithParam<PendingCase>
{
};
}

TEST_P (VoicePending, MatchesByKeyAndChannelTag)
{
    const auto& c = GetParam();
    VoiceRig rig;
    NZone& zone = rig.addZone (constant (1000, 0.0625f));
    NVoice& voice = rig.voice();
    ASSERT_TRUE (voice.start (&zone, 60, 127, 0));
    EXPECT_FALSE (voice.matchesPending (c.key, c.tag));   // not stealing

    voice.steal();
    EXPECT_FALSE (voice.matchesPending (c.key, c.tag));   // nothing pending yet
    voice.start (&zone, 64, 127, c.pendingTag);
    EXPECT_EQ (voice.matchesPending (c.key, c.tag), c.matches);
}

INSTANTIATE_TEST_SUITE_P (Table, VoicePending, ::testing::ValuesIn (pendingCases), CaseName());

TEST (VoiceStart, NoZoneStartsNothing)
{
    VoiceRig rig;
    NVoice& voice = rig.voice();
    EXPECT_FALSE (voice.start (nullptr, 60, 127, 0));
    EXPECT_FALSE (voice.isActive());
    float l = 1.0f, r = 1.0f;
    EXPECT_FALSE (voice.render (l, r));
    EXPECT_EQ (l, 1.0f);   // an idle voice leaves the outputs alone
}

TEST (VoiceStart, RestartAfterAKillPlaysFromTheStartAtFullLevel)
{
    VoiceRig rig;
    rig.engine.settings.interpolation = NInterpolationMode::low;
    NZone& zone = rig.addZone (ramp (1000));
    zone.settings.sampleStart = 100;
    NVoice& voice = rig.voice();
    ASSERT_TRUE (voice.start (&zone, 60, 127, 0));
    voice.setSustained (true);
    play (voice, 50);
    voice.kill();
    play (voice, 100);
    ASSERT_FALSE (voice.isActive());

    ASSERT_TRUE (voice.start (&zone, 60, 127, 0));
    EXPECT_FALSE (voice.isReleasing());
    EXPECT_FALSE (voice.isSustained());
    const Played played = play (voice, 100);
    EXPECT_EQ (played.audible, 100);
    EXPECT_EQ (framePosition (played.left[0]), 100.0);
    EXPECT_EQ (framePosition (played.left[99]), 199.0);
}
