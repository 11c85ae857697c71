// Two threads change the filter and the volume through the settings record and
// updateSettings while the audio thread renders: the render must only ever run a whole
// filter design, never a section with half old, half new coefficients.

#include "VoiceTestSupport.h"

#include "instrument/NBalance.h"
#include "instrument/NSettingsField.h"
#include "platform/NRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace voicetest;

namespace
{
constexpr int changesPerThread = 10000;
constexpr int blockSize = 64;
// Cutoff settings whose designs, switched whole at any block boundary, keep a sine of
// amplitude 0.5 under 2.4 (measured over many random and alternating switch sequences);
// a section mixing their coefficients is no such filter.
constexpr float cutoffSettings[] = { 0.2f, 0.6f, 1.0f };
constexpr float wholeDesignsLimit = 3.0f;

bool operator== (const NBiquadCoefficients& a, const NBiquadCoefficients& b)
{
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}

// Every design the changers can ask for: low and high pass at each cutoff.
std::vector<NBiquadCoefficients> possibleDesigns()
{
    std::vector<NBiquadCoefficients> designs;
    for (const int type : { NBiquad::lowPass, NBiquad::highPass })
        for (const float setting : cutoffSettings)
        {
            NBiquadCoefficients c;
            EXPECT_TRUE (NBiquad::designCoefficients (type, std::trunc (20.0 + 19980.0 * setting), 44100.0, 1.0, c));
            designs.push_back (c);
        }
    return designs;
}

// Runs two threads that each set filter type, cutoff and volume field by field and call
// updateSettings, changesPerThread times, while renderBlock keeps being called on a third
// thread; returns the blocks rendered.
template <class RenderBlock>
int renderWhileTwoThreadsChangeSettings (NInstrument& engine, RenderBlock renderBlock)
{
    std::atomic<int> changersLeft { 2 };
    std::atomic<int> blocks { 0 };
    auto changer = [&engine, &changersLeft, &blocks] (unsigned seed) {
        nsp::RandomGenerator pick (seed);
        // Changes begin once a block has run with the settings made before, so the render
        // meets them rather than only the last one.
        while (blocks.load() == 0)
            std::this_thread::yield();
        for (int i = 0; i < changesPerThread; ++i)
        {
            storeField (engine.settings.filterType, pick.next() % 2 == 0 ? NFilterType::lowPass : NFilterType::highPass);
            storeField (engine.settings.filterCutoff, cutoffSettings[pick.next() % 3]);
            storeField (engine.settings.volume, -static_cast<float> (pick.next() % 13));
            engine.updateSettings();
        }
        changersLeft.fetch_sub (1);
    };
    std::thread audio ([&] {
        while (changersLeft.load() > 0 || blocks.load() < 100)
        {
            if (! renderBlock())
            {
                blocks.store (-1);   // releases the changers of a failed first block
                return;
            }
            blocks.fetch_add (1);
        }
    });
    std::thread first (changer, 1u);
    std::thread second (changer, 2u);
    first.join();
    second.join();
    audio.join();
    return blocks.load();
}
} // namespace

TEST (SettingsConcurrency, TheRenderOnlyEverRunsWholeFilterDesigns)
{
    NInstrument engine;
    const auto designs = possibleDesigns();
    storeField (engine.settings.filterType, NFilterType::lowPass);
    storeField (engine.settings.filterCutoff, 1.0f);
    engine.updateSettings();
    std::vector<float> left (blockSize), right (blockSize);
    float* outputs[] = { left.data(), right.data() };
    // The first block takes the design published above; from then on every block runs one.
    engine.render (outputs, 2, blockSize);

    const int blocks = renderWhileTwoThreadsChangeSettings (engine, [&] {
        engine.render (outputs, 2, blockSize);
        // Read on the audio thread between its blocks: what the next block runs with.
        const NBiquadCoefficients l = engine.getLeftFilter().coefficients();
        const NBiquadCoefficients r = engine.getRightFilter().coefficients();
        EXPECT_TRUE (l == r) << "both sections take the same design";
        const bool known = std::any_of (designs.begin(), designs.end(), [&l] (const auto& d) { return d == l; });
        EXPECT_TRUE (known) << "b0 " << l.b0 << " a1 " << l.a1 << " a2 " << l.a2;
        return known && l == r;
    });
    EXPECT_GE (blocks, 100);
}

TEST (SettingsConcurrency, AHeldNoteStaysFiniteAndWithinWhatWholeDesignsAllow)
{
    VoiceRig rig (1);
    // A sine of amplitude 0.5 looped over whole cycles, held all along.
    NZone& zone = rig.addZone (sine (4000, 0.01));
    zone.settings.loopMode = NLoopMode::forwardLoop;
    zone.settings.loopStart = 1000;
    zone.settings.loopEnd = 3000;
    zone.recomputeZone();
    storeField (rig.engine.settings.clipOutput, 0);   // the level as it is, not limited
    storeField (rig.engine.settings.filterType, NFilterType::lowPass);
    storeField (rig.engine.settings.filterCutoff, 1.0f);
    rig.engine.updateSettings();
    rig.engine.postEvent (0x90, 0, 60, 127, 0);

    std::vector<float> left (blockSize), right (blockSize);
    float* outputs[] = { left.data(), right.data() };
    float loudest = 0.0f;
    const int blocks = renderWhileTwoThreadsChangeSettings (rig.engine, [&] {
        rig.engine.render (outputs, 2, blockSize);
        for (const auto* channel : { &left, &right })
            for (const float v : *channel)
            {
                if (! std::isfinite (v) || std::abs (v) >= wholeDesignsLimit)
                {
                    ADD_FAILURE() << "sample " << v;
                    return false;
                }
                loudest = std::max (loudest, std::abs (v));
            }
        return true;
    });
    EXPECT_GE (blocks, 100);
    EXPECT_GT (loudest, 0.1f) << "the note sounded";
}

// The panel sets the volume and the pan while the render executes volume and pan
// controllers, both starting together, round after round. After each round the gains
// the render uses must be those of the values the record holds, whoever wrote last: a
// slower thread's gains derived from the older values must not stay (a lost update that
// would last until the next change).
TEST (SettingsConcurrency, AfterEachRoundTheGainsAreThoseOfTheLastValuesWhoeverWroteThem)
{
    constexpr int rounds = 100000;
    NInstrument engine;
    std::vector<float> left (blockSize), right (blockSize);
    float* outputs[] = { left.data(), right.data() };
    std::atomic<int> round { -1 };
    std::atomic<int> finished { 0 };
    auto await = [&round] (int r) {
        while (round.load() != r)
            std::this_thread::yield();
    };
    std::thread panel ([&] {
        nsp::RandomGenerator pick (1u);
        for (int r = 0; r < rounds; ++r)
        {
            await (r);
            storeField (engine.settings.volume, -static_cast<float> (pick.next() % 30));
            storeField (engine.settings.pan, static_cast<float> (pick.next() % 21) / 10.0f - 1.0f);
            engine.updateSettings();
            finished.fetch_add (1);
        }
    });
    std::thread audio ([&] {
        nsp::RandomGenerator pick (2u);
        for (int r = 0; r < rounds; ++r)
        {
            await (r);
            engine.addHostEvent (0xb0, 0, 7, static_cast<uint8_t> (pick.next() % 128), 0);
            engine.addHostEvent (0xb0, 0, 10, static_cast<uint8_t> (pick.next() % 128), 0);
            engine.render (outputs, 2, blockSize);
            finished.fetch_add (1);
        }
    });

    int stale = 0;
    for (int r = 0; r < rounds; ++r)
    {
        finished.store (0);
        round.store (r);
        while (finished.load() != 2)
            std::this_thread::yield();
        engine.render (outputs, 2, blockSize);   // takes the last snapshot published
        const double gain = std::pow (10.0, loadField (engine.settings.volume) / 20.0);
        const NBalance balance = balanceGains (loadField (engine.settings.pan));
        if (engine.getGainTarget() != (gain < 1e-6 ? 0.0f : static_cast<float> (gain))
            || engine.getPanLeftGain() != balance.left || engine.getPanRightGain() != balance.right)
            ++stale;
    }
    panel.join();
    audio.join();
    EXPECT_EQ (stale, 0) << "rounds that ended with gains of older values";
}
