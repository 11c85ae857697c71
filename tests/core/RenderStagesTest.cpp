/*
 * Plays constants, ramps and a sine through a small voice rig and checks what the engine does with
 * the mixed voices: smoothing, LFO, clipping, reverb, filter and routing to output pairs. A
 * constant input makes each output sample a direct reading of the gain applied to it, and a ramp
 * makes it a reading of the play position. Engine state carries over from one renderChannels call
 * to the next, so the order and the lengths of the renders within a test are part of what it
 * checks.
 */
#include "NamedCases.h"
#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace voicetest;

namespace
{
// A power of two (1/16), so scaling by it is exact in float, as is 3 * dc, and the tests can
// compare with EXPECT_EQ instead of a tolerance.
constexpr float dc = 0.0625f;

// A rig with one voice sounding a constant on the default group.
struct SoundingRig
{
    explicit SoundingRig (float value = dc, size_t frames = 40000)
        : zone (rig.addZone (constant (frames, value)))
    {
        // EXPECT and not ASSERT, because googletest's fatal assertions return from the function
        // and do not compile in a constructor. Tests that expect dc itself at the output rely on
        // key 60 and velocity 127 playing the zone at unity gain.
        EXPECT_TRUE (rig.voice().start (&zone, 60, 127, 0));
    }

    // Must stay declared before zone: members are initialised in declaration order, and zone's
    // initialiser calls addZone on this rig.
    VoiceRig rig;
    NZone& zone;
};

// Gives s.size() when the value does not occur, so in a render of 300 samples a gain that never
// arrives reads as 300 and fails the check for about 100.
size_t firstIndexOf (const Signal& s, float value)
{
    return static_cast<size_t> (std::find (s.begin(), s.end(), value) - s.begin());
}

// An exact comparison with zero; an empty signal counts as silent.
bool silent (const Signal& s)
{
    return std::all_of (s.begin(), s.end(), [] (float v) { return v == 0.0f; });
}
}

TEST (RenderSmoothing, OutputGainMovesBy001PerSample)
{
    // The gain runs from 1 to 0 and back in steps of 0.01, so each way takes 100 samples, give or
    // take one for the rounding that adds up over the steps.
    SoundingRig s;
    s.rig.engine.settings.volume = -200.0f;
    s.rig.engine.updateSettings();
    // As a plain power, -200 dB would be 1e-10. The target has to be exactly 0, because the search
    // below looks for a sample equal to 0.
    ASSERT_EQ (s.rig.engine.getGainTarget(), 0.0f);

    const auto down = renderChannels (s.rig.engine, 2, 300);
    // The first sample already carries one step: 1 - 0.01 = 0.99.
    EXPECT_FLOAT_EQ (down[0][0], dc * 0.99f);
    EXPECT_NEAR (firstIndexOf (down[0], 0.0f), 100.0, 1.0);

    s.rig.engine.settings.volume = 0.0f;
    s.rig.engine.updateSettings();
    const auto up = renderChannels (s.rig.engine, 2, 300);
    EXPECT_NEAR (firstIndexOf (up[0], dc), 100.0, 1.0);
    EXPECT_EQ (up[1][299], dc);
}

// The ratio climbs from 1 by 0.01 a sample: 12 samples give 1.12, and the 13th lands on the target
// of about 1.1225 instead of overshooting to 1.13.
TEST (RenderSmoothing, PitchBendReachesItsRatioIn13Samples)
{
    VoiceRig rig;
    rig.engine.settings.interpolation = NInterpolationMode::low;
    NZone& zone = rig.addZone (ramp (2000));
    ASSERT_TRUE (rig.voice().start (&zone, 60, 127, 0));
    rig.engine.setPitchBend (1.0f);
    const float target = rig.engine.getPitchBendRatio();
    // A full bend is two semitones here, 2^(2/12) = 1.1225.
    ASSERT_NEAR (target, 1.122f, 1e-3f);

    renderChannels (rig.engine, 2, 12);
    EXPECT_NEAR (rig.engine.getSmoothedPitchRatio(), 1.12f, 1e-5f);
    EXPECT_TRUE (rig.engine.isPitchChanging());
    renderChannels (rig.engine, 2, 1);
    EXPECT_EQ (rig.engine.getSmoothedPitchRatio(), target);
    // The render that reaches the target still counts as changing, since the ratio moved within
    // it; only a later render clears the flag.
    EXPECT_TRUE (rig.engine.isPitchChanging());

    // The voice follows the bend; once it is reached the engine stops reporting a change.
    const auto out = renderChannels (rig.engine, 2, 20);
    EXPECT_FALSE (rig.engine.isPitchChanging());
    // The ramp rises by 1/32768 a frame, so the rise over 8 output samples, times 32768 and
    // divided by 8, is the number of source frames played per output sample, which is the pitch
    // ratio.
    EXPECT_NEAR ((out[0][19] - out[0][11]) * 32768.0 / 8.0, target, 1e-3);
}

namespace
{
struct ExpressionCase
{
    const char* name;
    float depth;
    float volume;   // has no effect while the LFO drives the gain
    // Both bounds are gains relative to dc. They lie depth / 2 either side of 0.5, so depth 0.5
    // gives 0.25 to 0.75.
    double lowest;
    double highest;
};

const ExpressionCase expressionCases[] = {
    { "FullDepthSwingsFromSilenceToFullGain", 1.0f, -20.0f, 0.0, 1.0 },
    { "HalfDepth", 0.5f, 0.0f, 0.25, 0.75 },
    { "NoDepthHoldsHalfGain", 0.0f, -40.0f, 0.5, 0.5 },
};

class ExpressionLfo : public ::testing::TestWithParam<ExpressionCase>
{
};
}

TEST_P (ExpressionLfo, DrivesTheOutputGain)
{
    const auto& c = GetParam();
    SoundingRig s;
    auto& settings = s.rig.engine.settings;
    settings.lfoTarget = NLfoTarget::expression;
    settings.lfoDepth = c.depth;
    settings.volume = c.volume;
    s.rig.engine.updateSettings();

    const auto out = renderChannels (s.rig.engine, 2, 14700);   // one cycle at 3 Hz
    // The extremes include the very first sample, so the LFO's gain has to hold from the start: a
    // ramp down from 1 would break the upper bound of 0.75 in the half depth case.
    const auto [lowest, highest] = std::minmax_element (out[0].begin(), out[0].end());
    EXPECT_NEAR (*lowest / dc, c.lowest, 1e-3);
    EXPECT_NEAR (*highest / dc, c.highest, 1e-3);
}

INSTANTIATE_TEST_SUITE_P (Table, ExpressionLfo, ::testing::ValuesIn (expressionCases), CaseName());

// The engine overwrites settings.pan while the LFO drives it. The 2100 blocks of 7 samples make up
// the 14700 samples of one cycle at 3 Hz, so the balance swings fully to both sides.
TEST (PanLfo, WritesThePanSettingAndTheBalance)
{
    SoundingRig s;
    auto& engine = s.rig.engine;
    engine.settings.lfoTarget = NLfoTarget::pan;
    engine.settings.lfoDepth = 0.5f;
    engine.updateSettings();

    float lowestLeft = 1.0f, lowestRight = 1.0f;
    for (int n = 0; n < 14700; n += 7)
    {
        const auto out = renderChannels (engine, 2, 7);
        EXPECT_EQ (engine.settings.pan, engine.getLfo().output * 0.5f);
        // The gains read after a render are those of its last sample, hence index 6 of 7.
        EXPECT_EQ (out[0][6], dc * engine.getPanLeftGain());
        EXPECT_EQ (out[1][6], dc * engine.getPanRightGain());
        lowestLeft = std::min (lowestLeft, out[0][6] / dc);
        lowestRight = std::min (lowestRight, out[1][6] / dc);
    }
    // A swing of 0.5 to one side takes the opposite channel down to 1 - 0.5.
    EXPECT_NEAR (lowestLeft, 0.5f, 2e-3f);
    EXPECT_NEAR (lowestRight, 0.5f, 2e-3f);
}

namespace
{
struct ClipCase
{
    const char* name;
    int32_t clipOutput;
    float value;
    float expected;
};

// The zone plays 12 dB up, so 0.5 becomes about 1.99.
const ClipCase clipCases[] = {
    { "ClippingLimitsToOne", 1, 0.5f, 1.0f },
    { "ClippingLimitsToMinusOne", 1, -0.5f, -1.0f },
    { "WithoutClippingSamplesExceedOne", 0, 0.5f, 0.5f * static_cast<float> (std::pow (10.0, 12.0 / 20.0)) },
};

class RenderClipping : public ::testing::TestWithParam<ClipCase>
{
};
}

// The same sound plays on two output pairs, so a limit applied to the first pair alone would fail
// on channels 2 and 3.
TEST_P (RenderClipping, LimitsEveryPairOrNone)
{
    const auto& c = GetParam();
    VoiceRig rig;
    rig.engine.settings.clipOutput = c.clipOutput;
    NGroup& second = rig.addGroup ("Second");
    second.settings.outputPair = 1;
    NZone& first = rig.addZone (constant (1000, c.value));
    NZone& other = rig.addZone (constant (1000, c.value), 44100, nullptr, &second);
    for (NZone* zone : { &first, &other })
    {
        zone->settings.zoneVolume = 12.0f;
        zone->recomputeZone();
    }
    ASSERT_TRUE (rig.voice (0).start (&first, 60, 127, 0));
    ASSERT_TRUE (rig.voice (1).start (&other, 60, 127, 0));

    const auto out = renderChannels (rig.engine, 4, 100);
    for (const auto& channel : out)
        EXPECT_NEAR (channel[50], c.expected, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P (Table, RenderClipping, ::testing::ValuesIn (clipCases), CaseName());

// The dry signal keeps its full level even at amount 1, so any difference from dc is reverb.
// Sample 0 comes out of the shortest left comb at sample 1116, and out of the right one at 1116 +
// 23 = 1139.
TEST (RenderReverb, WetSignalStaysSilentForTheShortestCombDelay)
{
    SoundingRig s;
    s.rig.engine.settings.reverbAmount = 1.0f;
    s.rig.engine.updateSettings();

    const auto out = renderChannels (s.rig.engine, 2, 1300);
    for (size_t n = 0; n < 1116; ++n)
        ASSERT_EQ (out[0][n], dc) << "sample " << n;
    EXPECT_NE (out[0][1116], dc);
    EXPECT_NE (out[1][1139], dc);   // the right combs are 23 samples longer
}

TEST (RenderReverb, NoAmountLeavesTheSignalDryAndTheTailKept)
{
    SoundingRig s;
    auto& engine = s.rig.engine;
    engine.settings.reverbAmount = 1.0f;
    // Longer than the 1116 samples of the shortest comb, so the reverb holds a tail before it is
    // turned off.
    renderChannels (engine, 2, 2000);

    engine.settings.reverbAmount = 0.0f;
    const auto dry = renderChannels (engine, 2, 500);
    EXPECT_TRUE (std::all_of (dry[0].begin(), dry[0].end(), [] (float v) { return v == dc; }));

    // With its only voice finished the engine has no dry signal left, so a first sample other than
    // 0 can only come from the kept tail.
    s.rig.voice().finish();
    engine.settings.reverbAmount = 1.0f;
    const auto tail = renderChannels (engine, 2, 10);
    EXPECT_NE (tail[0][0], 0.0f);   // the old tail sounds on where it stopped
}

namespace
{
struct RouteCase
{
    const char* name;
    int32_t outputPair;
    int channels;
    int expectedPair;
};

// Pair p needs channels 2p and 2p + 1, so 8 channels offer pairs 0 to 3 and 3 channels offer only
// pair 0. Doubling the huge pair number would overflow int32_t, so it has to be caught before it
// becomes a channel index.
const RouteCase routeCases[] = {
    { "PairTheHostGives", 3, 8, 3 },
    { "PairFiveWithEightChannelsSoundsOnPairZero", 5, 8, 0 },
    { "PairFiveWithTwelveChannels", 5, 12, 5 },
    { "LastPairOfSixteen", 15, 32, 15 },
    { "OddChannelCountLeavesTheLastChannelAlone", 1, 3, 0 },
    { "NegativeOutputPairFromAFileSoundsOnPairZero", -3, 8, 0 },
    { "HugeOutputPairSoundsOnPairZero", std::numeric_limits<int32_t>::max(), 8, 0 },
};

class RenderRouting : public ::testing::TestWithParam<RouteCase>
{
};
}

TEST_P (RenderRouting, MixesIntoTheGroupsPair)
{
    const auto& c = GetParam();
    SoundingRig s;
    s.rig.group->settings.outputPair = c.outputPair;

    const auto out = renderChannels (s.rig.engine, c.channels, 64);
    for (int channel = 0; channel < c.channels; ++channel)
    {
        // The second condition keeps an unpaired last channel out: for 3 channels 2 * (3 / 2) is
        // 2, so channel 2 must stay silent.
        const bool expected = channel / 2 == c.expectedPair && channel < 2 * (c.channels / 2);
        EXPECT_EQ (out[static_cast<size_t> (channel)][63], expected ? dc : 0.0f) << "channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, RenderRouting, ::testing::ValuesIn (routeCases), CaseName());

// Three voices of one zone sum without any scaling for their number.
TEST (RenderRouting, VoicesOfOnePairAdd)
{
    VoiceRig rig;
    NZone& zone = rig.addZone (constant (1000, dc));
    for (int v = 0; v < 3; ++v)
        ASSERT_TRUE (rig.voice (v).start (&zone, 60, 127, 0));
    const auto out = renderChannels (rig.engine, 2, 8);
    EXPECT_EQ (out[0][7], 3.0f * dc);
    EXPECT_EQ (out[1][7], 3.0f * dc);
}

TEST (RenderFilter, FiltersOnlyTheFirstPair)
{
    VoiceRig rig;
    rig.engine.settings.filterType = NFilterType::lowPass;   // at 20 Hz
    rig.engine.settings.filterCutoff = 0.0f;
    rig.engine.updateSettings();
    NGroup& second = rig.addGroup ("Second");
    second.settings.outputPair = 1;
    const Signal tone = sine (20000, 0.1);
    NZone& first = rig.addZone (tone);
    NZone& other = rig.addZone (tone, 44100, nullptr, &second);
    ASSERT_TRUE (rig.voice (0).start (&first, 60, 127, 0));
    ASSERT_TRUE (rig.voice (1).start (&other, 60, 127, 0));

    const auto out = renderChannels (rig.engine, 4, 4000);
    // Skips the first 2000 samples, in which the filter is still settling from the start of the
    // tone.
    auto peak = [] (const Signal& s) {
        float p = 0.0f;
        for (size_t n = 2000; n < s.size(); ++n)
            p = std::max (p, std::abs (s[n]));
        return p;
    };
    EXPECT_LT (peak (out[0]), 0.001f);
    EXPECT_LT (peak (out[1]), 0.001f);
    EXPECT_EQ (peak (out[2]), peak (tone));
    EXPECT_EQ (peak (out[3]), peak (tone));
}

// Sample k of the ramp is k / 32768, so the output tells the play position. Frames 0 to 9 sound
// first; after the busy render the next must be 10, where a voice that had moved on would give
// 110.
TEST (RenderBusy, BusyEngineIsSilentKeepsEventsAndHoldsItsVoices)
{
    VoiceRig rig;
    rig.engine.settings.interpolation = NInterpolationMode::low;
    NZone& zone = rig.addZone (ramp (2000));
    ASSERT_TRUE (rig.voice().start (&zone, 60, 127, 0));
    renderChannels (rig.engine, 2, 10);

    rig.engine.setBusy (true);
    // Controller 20 set to 5. It must wait in the queue through the busy render and take effect in
    // the next one.
    rig.engine.postEvent (0xB0, 0, 20, 5, 0);
    const auto busy = renderChannels (rig.engine, 2, 100);
    EXPECT_TRUE (silent (busy[0]) && silent (busy[1]));
    EXPECT_EQ (rig.engine.controllerValue (20), 0);

    rig.engine.setBusy (false);
    const auto after = renderChannels (rig.engine, 2, 1);
    EXPECT_EQ (rig.engine.controllerValue (20), 5);
    EXPECT_EQ (after[0][0] * 32768.0f, 10.0f);   // the voice goes on where it stopped
}

TEST (RenderBounds, FewerThanTwoChannelsMixNothingButTheVoicesPlayOn)
{
    SoundingRig s (dc, 100);
    // The 16 extra samples are a guard: the render has to clear its 64 frames and leave the 7s
    // behind them alone.
    Signal channel (64 + 16, 7.0f);
    float* outputs[] = { channel.data() };
    s.rig.engine.render (outputs, 1, 64);
    EXPECT_TRUE (std::all_of (channel.begin(), channel.begin() + 64, [] (float v) { return v == 0.0f; }));
    EXPECT_TRUE (std::all_of (channel.begin() + 64, channel.end(), [] (float v) { return v == 7.0f; }));

    // Two renders of 64 make 128 frames, past the end of the 100-frame sound.
    s.rig.engine.render (outputs, 1, 64);
    EXPECT_FALSE (s.rig.voice().isActive());   // it played to its end meanwhile
}

// The right channel starts at 7, so this also shows that it is cleared although its partner is
// null.
TEST (RenderBounds, MissingChannelOfTheFirstPairMixesNothing)
{
    SoundingRig s;
    Signal right (64, 7.0f);
    float* outputs[] = { nullptr, right.data() };
    s.rig.engine.render (outputs, 2, 64);
    EXPECT_TRUE (silent (right));
}
