// Runs in which nothing sounds are skipped only where rendering them gives the same: the
// whole output, sample for sample and bit for bit (signs of zeros included), with the skip
// and with every run rendered, across a reverb tail's end, idle stretches, notes starting
// after them in the middle of a block, and what moves while nothing sounds.

#include "NamedCases.h"
#include "VoiceTestSupport.h"
#include "engine/NReverb.h"
#include "engine/NSilentRuns.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

using namespace voicetest;

namespace
{
// A scene: its settings, the block size, and when its notes come (in samples).
struct Scene
{
    const char* name;
    int32_t filterType;
    float reverbAmount;
    int32_t lfoTarget;
    bool bendWhileIdle;
    int blockSize;
    int seconds;
};

struct SkipSwitch
{
    explicit SkipSwitch (bool skipped) { setSilentRunsSkipped (skipped); }
    ~SkipSwitch() { setSilentRunsSkipped (true); }
};

// A short looped-free tone: its voice ends by itself well before the tail does.
Signal shortTone()
{
    Signal s (3000);
    for (size_t f = 0; f < s.size(); ++f)
        s[f] = static_cast<float> (0.5 * std::sin (2.0 * std::numbers::pi * 0.011 * static_cast<double> (f)) * std::exp (-static_cast<double> (f) / 900.0));
    return s;
}

struct Rendered
{
    std::vector<Signal> channels;
    uint64_t skippedRuns = 0;
};

// The scene rendered from a new engine: a note at the start, one after the tail has died
// away in the middle of a block, and (in bending scenes) the pitch wheel moved while
// nothing sounds.
Rendered render (const Scene& scene, bool skipped)
{
    const SkipSwitch skipping (skipped);
    VoiceRig rig (8);
    auto& settings = rig.engine.settings;
    settings.filterType = scene.filterType;
    settings.filterCutoff = 0.3f;
    settings.reverbAmount = scene.reverbAmount;
    settings.lfoTarget = scene.lfoTarget;
    settings.lfoDepth = scene.lfoTarget != NLfoTarget::none ? 0.4f : 0.0f;
    settings.lfoRate = 3.0f;
    rig.engine.updateSettings();
    NZone& zone = rig.addZone (shortTone());
    zone.settings.releaseTime = 5.0f;
    zone.recomputeZone();

    const int total = scene.seconds * 44100;
    const int secondNote = total - 44100 / 2 - scene.blockSize / 2 - 17;   // inside a block
    std::vector<Signal> block (4, Signal (static_cast<size_t> (scene.blockSize)));
    std::vector<float*> pointers;
    for (auto& b : block)
        pointers.push_back (b.data());
    Rendered out;
    out.channels.resize (4);
    const uint64_t skippedBefore = rig.engine.silentRunsSkipped();
    for (int done = 0; done < total; done += scene.blockSize)
    {
        const int n = std::min (scene.blockSize, total - done);
        const auto offsetOf = [done] (int at) { return static_cast<uint32_t> (at - done); };
        if (done == 0)
            rig.engine.addHostEvent (0x90, 0, 60, 100, 3);
        if (done <= 4000 && 4000 < done + n)
            rig.engine.addHostEvent (0x80, 0, 60, 0, offsetOf (4000));
        if (scene.bendWhileIdle && done <= total / 2 && total / 2 < done + n)
            rig.engine.addHostEvent (0xE0, 0, 0, 96, offsetOf (total / 2));
        if (done <= secondNote && secondNote < done + n)
            rig.engine.addHostEvent (0x90, 0, 67, 90, offsetOf (secondNote));
        rig.engine.render (pointers.data(), 4, n);
        for (size_t c = 0; c < out.channels.size(); ++c)
            out.channels[c].insert (out.channels[c].end(), block[c].begin(), block[c].begin() + n);
    }
    out.skippedRuns = rig.engine.silentRunsSkipped() - skippedBefore;
    return out;
}

// The first sample at which two signals differ in their bits, or -1.
long firstDifference (const Signal& a, const Signal& b)
{
    if (a.size() != b.size())
        return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::bit_cast<uint32_t> (a[i]) != std::bit_cast<uint32_t> (b[i]))
            return static_cast<long> (i);
    return -1;
}

const Scene scenes[] = {
    // The reverb at its default room takes about 21 s to come to exact zeros.
    { "ReverbAndFilter", NFilterType::lowPass, 0.5f, NLfoTarget::none, false, 512, 24 },
    { "ReverbOnly", NFilterType::none, 0.8f, NLfoTarget::none, false, 64, 24 },
    { "HighPassOnly", NFilterType::highPass, 0.0f, NLfoTarget::none, false, 100, 3 },
    { "NothingButVoices", NFilterType::none, 0.0f, NLfoTarget::none, false, 256, 2 },
    { "PanLfoWhileIdle", NFilterType::lowPass, 0.0f, NLfoTarget::pan, false, 333, 3 },
    { "ExpressionLfoWhileIdle", NFilterType::none, 0.0f, NLfoTarget::expression, true, 128, 3 },
    { "PitchLfoAndBendWhileIdle", NFilterType::lowPass, 0.3f, NLfoTarget::none, true, 64, 40 },
};
} // namespace

class SilentRuns : public testing::TestWithParam<Scene>
{
};

TEST_P (SilentRuns, SkippedRunsGiveWhatRenderingThemGives)
{
    const Scene& scene = GetParam();
    const Rendered whole = render (scene, false);
    const Rendered skipping = render (scene, true);
    EXPECT_EQ (whole.skippedRuns, 0u);
    // The scene comes to rest: the skip is taken for many runs (not only the three
    // samples before the first note), so the comparison covers it.
    EXPECT_GT (skipping.skippedRuns, 100u);
    for (size_t c = 0; c < whole.channels.size(); ++c)
        EXPECT_EQ (firstDifference (whole.channels[c], skipping.channels[c]), -1) << "channel " << c;
    // The second note sounds after the quiet stretch in both.
    const Signal& left = whole.channels[0];
    EXPECT_TRUE (std::any_of (left.end() - 44100 / 2, left.end(), [] (float v) { return v != 0.0f; }));
}

INSTANTIATE_TEST_SUITE_P (Scenes, SilentRuns, testing::ValuesIn (scenes), [] (const auto& info) { return std::string (info.param.name); });

TEST (ReverbRest, ReportedOnlyWhenSilenceInGivesPositiveZerosOutForLonger)
{
    NReverb reverb;
    EXPECT_TRUE (reverb.isAtRest());
    float wl = 0.0f, wr = 0.0f;
    reverb.process (0.5f, -0.25f, wl, wr);
    EXPECT_FALSE (reverb.isAtRest());

    // Each time it says it rests, silence comes out as positive zeros for longer than its
    // longest delay; each time it says it does not, the next output is still not that.
    int restingFrom = -1;
    for (int n = 0; n < 44100 * 30 && restingFrom < 0; ++n)
    {
        reverb.process (0.0f, 0.0f, wl, wr);
        if (n % 997 == 0 && reverb.isAtRest())
            restingFrom = n;
    }
    ASSERT_GE (restingFrom, 0) << "the tail never came to rest";
    for (int n = 0; n < 4000; ++n)
    {
        reverb.process (0.0f, 0.0f, wl, wr);
        ASSERT_EQ (std::bit_cast<uint32_t> (wl), 0u);
        ASSERT_EQ (std::bit_cast<uint32_t> (wr), 0u);
    }
    EXPECT_TRUE (reverb.isAtRest());
}

TEST (ReverbRest, ATailStillSoundingIsNotRest)
{
    // A tail far below audibility but not zero still plays: it is no rest.
    NReverb reverb;
    float wl = 0.0f, wr = 0.0f;
    reverb.process (1.0f, 1.0f, wl, wr);
    for (int n = 0; n < 44100 * 4; ++n)
        reverb.process (0.0f, 0.0f, wl, wr);
    ASSERT_TRUE (wl != 0.0f || wr != 0.0f);
    ASSERT_LT (std::abs (wl), 1e-6f);
    EXPECT_FALSE (reverb.isAtRest());
}

namespace
{
struct BiquadCase
{
    const char* name;
    NBiquadCoefficients coefficients;
    float state;   // every one of x1, x2, y1, y2
    bool atRest;
    bool silenceBreaks;   // some output of silence is then no positive zero
};

const BiquadCase biquadCases[] = {
    { "DesignedLowPassCleared", { 0.1f, 0.2f, 0.1f, -1.2f, 0.5f }, 0.0f, true, false },
    { "NegativeZeroState", { 0.1f, 0.2f, 0.1f, -1.2f, 0.5f }, -0.0f, true, false },
    { "StateLeft", { 0.1f, 0.2f, 0.1f, -1.2f, 0.5f }, 1e-30f, false, true },
    // Zeros of negative sign without the flush.
    { "NegativeCoefficients", { -0.1f, 0.2f, 0.1f, -1.2f, -0.5f }, -0.0f, true, false },
    { "InfiniteFeedback", { 0.1f, 0.2f, 0.1f, INFINITY, 0.5f }, 0.0f, false, true },
    { "NotANumberB2", { 0.1f, 0.2f, NAN, -1.2f, 0.5f }, 0.0f, false, true },
};
} // namespace

class BiquadRest : public testing::TestWithParam<BiquadCase>
{
};

// At rest, silence in gives positive zeros out for as long as it lasts.
TEST_P (BiquadRest, AtRestExactlyWhenSilenceComesOutAsPositiveZeros)
{
    const BiquadCase& c = GetParam();
    NBiquad filter;
    filter.setCoefficients (c.coefficients);
    filter.x1 = filter.x2 = filter.y1 = filter.y2 = c.state;
    EXPECT_EQ (filter.isAtRest(), c.atRest);
    bool allPositiveZeros = true;
    for (int n = 0; n < 64; ++n)
        allPositiveZeros = allPositiveZeros && std::bit_cast<uint32_t> (filter.process (0.0f)) == 0;
    EXPECT_EQ (allPositiveZeros, ! c.silenceBreaks);
}

INSTANTIATE_TEST_SUITE_P (Cases, BiquadRest, testing::ValuesIn (biquadCases), [] (const auto& info) { return std::string (info.param.name); });
