// The engine steps its voices' envelopes ahead of each run, several voices side by side,
// and a voice takes those levels only where they continue its own level with its own
// stage and values. Here: which levels are taken, that stepping chains together keeps each
// chain its own, and that a voice plays the levels it takes and ignores those that no
// longer fit it.

#include "NamedCases.h"
#include "VoiceTestSupport.h"

#include "engine/NEngineRun.h"
#include "engine/NEnvelopeAhead.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

using namespace voicetest;

namespace
{
using Stage = NEnvelopeAhead::Stage;

NEnvelopeAhead chainOf (Stage stage, float coefficient, float target, float before)
{
    NEnvelopeAhead chain;
    chain.chain = { stage, coefficient, target };
    chain.before = before;
    return chain;
}

uint32_t bits (float value)
{
    return std::bit_cast<uint32_t> (value);
}

struct ContinuingCase
{
    const char* name;
    Stage stage;
    float coefficient;
    float target;
    int from;       // the level asked for continues the chain's level before from
    int count;
    float levelOffset;   // added to that level
    bool taken;
};

const ContinuingCase continuingCases[] = {
    { "FromTheFirstSample", Stage::decay, 0.01f, 0.25f, 0, 64, 0.0f, true },
    { "FromWithinTheRun", Stage::decay, 0.01f, 0.25f, 64, 64, 0.0f, true },
    { "UpToTheLastLevel", Stage::decay, 0.01f, 0.25f, 200, 56, 0.0f, true },
    { "PastTheLevelsStepped", Stage::decay, 0.01f, 0.25f, 200, 57, 0.0f, false },
    { "AnotherLevel", Stage::decay, 0.01f, 0.25f, 64, 64, 1e-6f, false },
    { "AnotherStage", Stage::release, 0.01f, 0.25f, 0, 64, 0.0f, false },
    { "AnotherCoefficient", Stage::decay, 0.02f, 0.25f, 0, 64, 0.0f, false },
    { "AnotherTarget", Stage::decay, 0.01f, 0.5f, 0, 64, 0.0f, false },
    { "NoStage", Stage::none, 0.01f, 0.25f, 0, 64, 0.0f, false },
};

class EnvelopeAheadContinuing : public ::testing::TestWithParam<ContinuingCase>
{
};

// Chains of both stages and varied values, so that lanes mixed up show.
std::vector<NEnvelopeAhead> variedChains (int count)
{
    std::vector<NEnvelopeAhead> chains;
    for (int i = 0; i < count; ++i)
    {
        const float spread = static_cast<float> (i + 1);
        chains.push_back (i % 3 == 2 ? chainOf (Stage::release, 0.002f * spread, 0.5873016f, 1.0f - 0.03f * spread)
                                     : chainOf (Stage::decay, 0.001f * spread, 0.02f * spread, 1.0f - 0.01f * spread));
    }
    return chains;
}
}

TEST_P (EnvelopeAheadContinuing, TakesOnlyLevelsThatContinueTheLevelWithTheSameStageAndValues)
{
    const auto& c = GetParam();
    NEnvelopeAhead chain = chainOf (Stage::decay, 0.01f, 0.25f, 0.9f);
    NEnvelopeStepper stepper (256);
    stepper.add (chain);
    stepper.finish();
    ASSERT_EQ (chain.count, 256);

    const float level = (c.from == 0 ? chain.before : chain.levels[c.from - 1]) + c.levelOffset;
    const float* taken = chain.continuing ({ c.stage, c.coefficient, c.target }, level, c.from, c.count);
    EXPECT_EQ (taken, c.taken ? chain.levels + c.from : nullptr);
}

INSTANTIATE_TEST_SUITE_P (Table, EnvelopeAheadContinuing, ::testing::ValuesIn (continuingCases), CaseName());

TEST (EnvelopeAhead, ChainsSteppedTogetherStepAsEachAlone)
{
    // Counts that fill whole batches of each stage, part of one, and one chain alone.
    for (int count : { 1, 2, 3, 7, 12, 25 })
    {
        std::vector<NEnvelopeAhead> together = variedChains (count);
        std::vector<NEnvelopeAhead> alone = together;
        {
            NEnvelopeStepper stepper (100);
            for (auto& chain : together)
                stepper.add (chain);
        }
        for (auto& chain : alone)
        {
            NEnvelopeStepper stepper (100);
            stepper.add (chain);
        }
        for (int i = 0; i < count; ++i)
        {
            const auto at = static_cast<size_t> (i);
            ASSERT_EQ (together[at].count, 100) << count << " chains, chain " << i;
            for (int k = 0; k < 100; ++k)
                ASSERT_EQ (bits (together[at].levels[k]), bits (alone[at].levels[k])) << count << " chains, chain " << i << ", level " << k;
        }
        // Each chain steps as the voice's own envelope: level += (target - level) * coefficient,
        // or level -= (level + target) * coefficient.
        const NEnvelopeAhead& first = together[0];
        EXPECT_EQ (bits (first.levels[0]), bits (first.before + (first.chain.target - first.before) * first.chain.coefficient));
    }
}

TEST (EnvelopeAhead, ANoneStageIsNotStepped)
{
    NEnvelopeAhead chain;
    NEnvelopeStepper stepper (64);
    stepper.add (chain);
    stepper.finish();
    EXPECT_EQ (chain.count, 0);
    EXPECT_EQ (chain.continuing ({}, 0.0f, 0, 1), nullptr);
}

namespace
{
// A decaying voice of a two-channel zone in a rig of two, the second voice its twin.
struct DecayingPair
{
    DecayingPair()
    {
        const Signal left = sine (4000, 0.013);
        const Signal right = sine (4000, 0.031, 0.4f);
        NZone& zone = rig.addZone (left, 44100, &right);
        zone.settings.loopMode = NLoopMode::forwardLoop;
        zone.settings.loopStart = 1000;
        zone.settings.loopEnd = 3000;
        zone.settings.decayTime = 50.0f;
        zone.settings.sustainLevel = -20.0f;
        zone.recomputeZone();
        for (int v = 0; v < 2; ++v)
            EXPECT_TRUE (rig.voice (v).start (&zone, 60, 100, 0));
        for (int i = 0; i < NEngineRun::maxLength; ++i)
        {
            run.pitchRatio[i] = 1.0f;
            run.pitchChanging[i] = 0;
            run.lfoOutput[i] = 0.0f;
        }
    }

    // Runs of length samples on both voices; the first's levels stepped ahead and then
    // changed by alter before its run.
    template <typename Alter>
    void renderRun (int length, Alter&& alter)
    {
        NEnvelopeAhead& chain = rig.voice (0).envelopeToStepAhead();
        {
            NEnvelopeStepper stepper (length);
            stepper.add (chain);
        }
        alter (chain);
        const NPitchInput input = run.pitchInput();
        ends[0] = rig.voice (0).renderRun (input, 0, length, out[0][0], out[0][1]);
        ends[1] = rig.voice (1).renderRun (input, 0, length, out[1][0], out[1][1]);
    }

    VoiceRig rig { 2 };
    NEngineRun run {};
    float out[2][2][NEngineRun::maxLength] {};
    int ends[2] {};
};
}

TEST (EnvelopeAhead, AVoicePlaysTheLevelsItTakes)
{
    // A level planted in the chain shows in the voice's output: the run took the chain.
    DecayingPair pair;
    pair.renderRun (128, [] (NEnvelopeAhead&) {});
    pair.renderRun (128, [] (NEnvelopeAhead& chain) { chain.levels[40] = 0.0f; });
    ASSERT_EQ (pair.ends[0], 128);
    EXPECT_EQ (pair.out[0][0][40], 0.0f);
    EXPECT_NE (pair.out[1][0][40], 0.0f);
    for (int s = 0; s < 128; ++s)
        if (s != 40)
            ASSERT_EQ (bits (pair.out[0][0][s]), bits (pair.out[1][0][s])) << "sample " << s;
}

TEST (EnvelopeAhead, LevelsThatNoLongerFitTheVoiceAreNotTaken)
{
    // Stepped for the decay, then the voice is released before its run, or its level moved:
    // the run steps its own envelope and plays as its twin.
    DecayingPair released;
    released.renderRun (200, [] (NEnvelopeAhead&) {});
    released.renderRun (200, [&released] (NEnvelopeAhead& chain) {
        EXPECT_EQ (chain.chain.stage, Stage::decay);
        released.rig.voice (0).release();
        released.rig.voice (1).release();
    });
    DecayingPair moved;
    moved.renderRun (200, [] (NEnvelopeAhead&) {});
    moved.renderRun (200, [] (NEnvelopeAhead& chain) {
        EXPECT_EQ (chain.chain.stage, Stage::decay);
        // Stepped again from another level than the voice's.
        chain.before += 0.01f;
        NEnvelopeStepper again (200);
        again.add (chain);
    });
    for (const DecayingPair* pair : { &released, &moved })
    {
        ASSERT_EQ (pair->ends[0], pair->ends[1]);
        for (int s = 0; s < pair->ends[0]; ++s)
            ASSERT_EQ (bits (pair->out[0][1][s]), bits (pair->out[1][1][s])) << "sample " << s;
    }
}
