#include "NamedCases.h"
#include "VoiceTestSupport.h"

#include "instrument/NSettingsField.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace voicetest;

namespace
{
// A sine of 0.01 cycles per frame, long enough for five times its rate.
constexpr double sineCycles = 0.01;

struct PitchCase
{
    const char* name;
    uint8_t key;
    float fineTune;        // cents
    float transpose;       // semitones of the group
    int32_t fixedPitch;
    uint32_t fileRate;
    double expectedRatio;  // frames advanced per output sample
};

const PitchCase pitchCases[] = {
    { "RootKeyKeepsItsFrequency", 60, 0, 0, 0, 44100, 1.0 },
    { "OctaveUpDoubles", 72, 0, 0, 0, 44100, 2.0 },
    { "OctaveDownHalves", 48, 0, 0, 0, 44100, 0.5 },
    { "FifthUp", 67, 0, 0, 0, 44100, std::exp2 (7.0 / 12.0) },
    { "FineTuneOfHundredCentsIsASemitone", 60, 100, 0, 0, 44100, std::exp2 (1.0 / 12.0) },
    { "GroupTransposeOctaveDown", 60, 0, -12, 0, 44100, 0.5 },
    { "TransposeAndFineTuneAdd", 62, -50, 1.5f, 0, 44100, std::exp2 (3.0 / 12.0) },
    { "FixedPitchIgnoresTheKey", 84, 0, 0, 1, 44100, 1.0 },
    { "FixedPitchKeepsTheTuning", 30, -1200, 0, 1, 44100, 0.5 },
    { "HalfRateFileAtRootKey", 60, 0, 0, 0, 22050, 0.5 },
    { "HalfRateFileOctaveUp", 72, 0, 0, 0, 22050, 1.0 },
    { "BeyondTheTableRange", 90, 0, 0, 0, 44100, std::exp2 (30.0 / 12.0) },
};

class VoicePitch : public ::testing::TestWithParam<PitchCase>
{
};
}

TEST_P (VoicePitch, PlaysTheSineAtTheExpectedRate)
{
    const auto& c = GetParam();
    VoiceRig rig;
    NZone& zone = rig.addZone (sine (30000, sineCycles), c.fileRate);
    zone.settings.fineTune = c.fineTune;
    zone.settings.fixedPitch = c.fixedPitch;
    rig.group->settings.groupTranspose = c.transpose;

    ASSERT_TRUE (rig.voice().start (&zone, c.key, 127, 0));
    const Played played = play (rig.voice(), 4000);

    EXPECT_EQ (played.audible, 4000);
    EXPECT_NEAR (measuredFrequency (played.left) / sineCycles, c.expectedRatio, c.expectedRatio * 1e-3);
}

INSTANTIATE_TEST_SUITE_P (Table, VoicePitch, ::testing::ValuesIn (pitchCases), CaseName());

TEST (VoiceRate, HalfRateFileAdvancesHalfAFramePerSample)
{
    VoiceRig rig;
    rig.engine.settings.interpolation = NInterpolationMode::low;
    NZone& zone = rig.addZone (ramp (2000), 22050);
    ASSERT_TRUE (rig.voice().start (&zone, 60, 127, 0));

    const Played played = play (rig.voice(), 1000);
    for (int n = 0; n < 1000; ++n)
        ASSERT_EQ (played.left[static_cast<size_t> (n)], 0.5f * static_cast<float> (n) / 32768.0f) << "sample " << n;
}

namespace
{
// Frames advanced between consecutive samples of a ramp played with linear interpolation.
double stepAt (const Played& played, size_t n)
{
    return (played.left[n + 1] - played.left[n]) * 32768.0;
}

struct GlideCase
{
    const char* name;
    int32_t voiceMode;
    float glideTime;      // ms
    double firstStep;     // frames per sample at the start
    int glideSamples;     // samples until the step reaches 2
};

// Key 72 on a zone rooted at 60 plays 2 frames per sample; the engine's previous note
// is 60, an octave below.
const GlideCase glideCases[] = {
    { "PolyNeverGlides", NVoiceMode::poly, 100.0f, 2.0, 0 },
    { "MonoGlidesFromThePreviousNote", NVoiceMode::mono, 10.0f, 1.0, 441 },
    { "LegatoGlidesFromThePreviousNote", NVoiceMode::legato, 20.0f, 1.0, 882 },
    { "MonoWithoutGlideTimeStartsAtItsPitch", NVoiceMode::mono, 0.0f, 2.0, 0 },
};

class VoiceGlide : public ::testing::TestWithParam<GlideCase>
{
};
}

TEST_P (VoiceGlide, TakesTheGlideTimeToReachTheKey)
{
    const auto& c = GetParam();
    VoiceRig rig;
    rig.engine.settings.interpolation = NInterpolationMode::low;
    rig.engine.settings.voiceMode = c.voiceMode;
    rig.engine.settings.glideTime = c.glideTime;
    NZone& zone = rig.addZone (ramp (6000));
    ASSERT_EQ (rig.engine.getLastNote(), 60);
    ASSERT_TRUE (rig.voice().start (&zone, 72, 127, 0));

    const Played played = play (rig.voice(), 2000);
    EXPECT_NEAR (stepAt (played, 0), c.firstStep, 0.01);

    size_t reached = 0;
    while (reached + 1 < played.left.size() && std::abs (stepAt (played, reached) - 2.0) > 1e-3)
        ++reached;
    EXPECT_NEAR (static_cast<double> (reached), c.glideSamples, 1.0);
    for (size_t n = reached; n < 1500; ++n)
        ASSERT_NEAR (stepAt (played, n), 2.0, 1e-3) << "sample " << n;
}

INSTANTIATE_TEST_SUITE_P (Table, VoiceGlide, ::testing::ValuesIn (glideCases), CaseName());

TEST (VoiceLegato, TransitionMovesThePitchAndKeepsTheZoneAndPosition)
{
    VoiceRig rig;
    rig.engine.settings.interpolation = NInterpolationMode::low;
    rig.engine.settings.voiceMode = NVoiceMode::legato;
    NZone& first = rig.addZone (ramp (4000));
    NZone& second = rig.addZone (constant (4000, 0.5f));
    NVoice& voice = rig.voice();
    ASSERT_TRUE (voice.start (&first, 60, 127, 0));
    const Played before = play (voice, 100);

    ASSERT_TRUE (voice.start (&second, 64, 100, 3));
    EXPECT_EQ (voice.zone(), &first);
    EXPECT_EQ (voice.key(), 64);
    EXPECT_EQ (voice.channelTag(), 3);

    const Played after = play (voice, 100);
    EXPECT_GT (after.left[0], before.left[99]);   // the sample goes on, it does not restart
    EXPECT_NEAR (stepAt (after, 10), std::exp2 (4.0 / 12.0), 1e-3);
}

TEST (VoiceLegato, TransitionGlidesRelativeToTheKeyOfTheFullStart)
{
    VoiceRig rig;
    rig.engine.settings.interpolation = NInterpolationMode::low;
    rig.engine.settings.voiceMode = NVoiceMode::legato;
    rig.engine.settings.glideTime = 10.0f;
    NZone& zone = rig.addZone (ramp (8000));
    NVoice& voice = rig.voice();
    ASSERT_TRUE (voice.start (&zone, 60, 127, 0));
    play (voice, 10);
    ASSERT_TRUE (voice.start (&zone, 67, 127, 0));
    ASSERT_TRUE (voice.start (&zone, 72, 127, 0));

    const Played played = play (voice, 1000);
    EXPECT_LT (stepAt (played, 0), 1.6);
    EXPECT_NEAR (stepAt (played, 600), 2.0, 1e-3);
}

namespace
{
struct LfoPitchCase
{
    const char* name;
    int32_t lfoTarget;
    float lfoDepth;
    double lowestStep;
    double highestStep;
};

const LfoPitchCase lfoPitchCases[] = {
    { "FullDepthBendsOneSemitoneEitherWay", NLfoTarget::pitch, 1.0f, std::exp2 (-1.0 / 12.0), std::exp2 (1.0 / 12.0) },
    { "HalfDepthBendsHalfASemitone", NLfoTarget::pitch, 0.5f, std::exp2 (-0.5 / 12.0), std::exp2 (0.5 / 12.0) },
    { "NoDepthKeepsThePitch", NLfoTarget::pitch, 0.0f, 1.0, 1.0 },
    { "NoTargetKeepsThePitch", NLfoTarget::none, 1.0f, 1.0, 1.0 },
};

class LfoPitch : public ::testing::TestWithParam<LfoPitchCase>
{
};
}

TEST_P (LfoPitch, VibratoFollowsTheLfoOverACycle)
{
    const auto& c = GetParam();
    VoiceRig rig;
    rig.engine.settings.interpolation = NInterpolationMode::low;
    rig.engine.settings.lfoTarget = c.lfoTarget;
    rig.engine.settings.lfoDepth = c.lfoDepth;
    rig.engine.updateSettings();
    NZone& zone = rig.addZone (ramp (20000));
    ASSERT_TRUE (rig.voice().start (&zone, 60, 127, 0));

    // One LFO cycle; steps averaged over a few samples, finer than the ramp's rounding.
    constexpr size_t window = 8;
    const auto out = renderChannels (rig.engine, 2, 14700);
    double lowest = 10.0, highest = 0.0;
    for (size_t n = 1; n + window < out[0].size(); ++n)
    {
        const double step = (out[0][n + window] - out[0][n]) * 32768.0 / window;
        lowest = std::min (lowest, step);
        highest = std::max (highest, step);
    }
    EXPECT_NEAR (lowest, c.lowestStep, 2e-3);
    EXPECT_NEAR (highest, c.highestStep, 2e-3);
}

INSTANTIATE_TEST_SUITE_P (Table, LfoPitch, ::testing::ValuesIn (lfoPitchCases), CaseName());
