// Offline renders may share each run's voices with a second thread. What both threads
// write must reach the render, and the output must be the one thread's, bit for bit:
// voices that start, end and are stolen within runs, pending notes that move to another
// output pair, and any number of voices.
#include "engine/NSecondRenderThread.h"

#include "NamedCases.h"
#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <thread>
#include <vector>

using namespace voicetest;

namespace
{
// Items both threads take one by one, as the render takes voices.
struct Round
{
    std::atomic<int> next { 0 };
    std::vector<int> written = std::vector<int> (200, -1);
    std::vector<int> takenBy = std::vector<int> (200, -1);
    int value = 0;
    bool secondThreadSlow = false;
};

void takeItems (void* context, int thread)
{
    auto& r = *static_cast<Round*> (context);
    for (int i; (i = r.next.fetch_add (1)) < static_cast<int> (r.written.size());)
    {
        if (thread == 1 && r.secondThreadSlow)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        // About a microsecond of work, as a voice's run takes.
        volatile double work = i;
        for (int step = 0; step < 300; ++step)
            work = work * 1.000001 + 1.0;
        r.written[static_cast<size_t> (i)] = r.value;
        r.takenBy[static_cast<size_t> (i)] = thread;
    }
}
} // namespace

// Quick rounds back to back (the second thread spinning), rounds after a pause (the second
// thread asleep) and a second thread slower than the caller, which is waited for once it
// has begun.
TEST (SecondRenderThread, EveryItemIsDoneOnReturnAndTheSecondThreadTakesPart)
{
    NSecondRenderThread second;
    Round round;
    int takenBySecond = 0;
    for (int value = 0; value < 2000 && (value < 300 || takenBySecond == 0); ++value)
    {
        round.next = 0;
        round.value = value;
        round.secondThreadSlow = value % 50 == 7;
        if (value % 50 == 20)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        second.runOnBoth (takeItems, &round);
        for (size_t i = 0; i < round.written.size(); ++i)
        {
            ASSERT_EQ (round.written[i], value) << "item " << i;
            takenBySecond += round.takenBy[i] == 1 ? 1 : 0;
        }
    }
    EXPECT_GT (takenBySecond, 0);
}

namespace
{
struct SharedVoicesCase
{
    const char* name;
    int voices;
    int notes;
    bool secondGroupOnPairTwo;   // every note sounds a zone of each group, on pairs 1 and 2
};

const SharedVoicesCase sharedVoicesCases[] = {
    { "TwoVoices", 2, 6, false },
    { "ManyVoicesStartingAndEndingWithinRuns", 96, 40, false },
    { "StolenVoicesStartPendingNotesOnAnotherPair", 7, 40, true },
    { "AllVoicesOfTwoGroups", 256, 120, true },
};

class SharedVoices : public ::testing::TestWithParam<SharedVoicesCase>
{
};

// Notes of several lengths at offsets all over blocks of 100 samples (runs end at events
// and after 256 samples), with short releases that end voices within runs.
struct SceneRender
{
    std::vector<Signal> channels;
    uint64_t stolen = 0;
    uint64_t voiceRunsOnSecondThread = 0;
};

SceneRender renderScene (const SharedVoicesCase& c, int renderThreads)
{
    VoiceRig rig (c.voices);
    rig.engine.setOfflineRender (true);
    rig.engine.setRenderThreads (renderThreads);
    // Shared from two voices on, so that few voices share too.
    rig.engine.setVoicesWorthSharing (2);
    const Signal low = sine (30000, 0.003), high = sine (30000, 0.011, 0.3f);
    std::vector<NZone*> zones { &rig.addZone (low, 44100, &high) };
    if (c.secondGroupOnPairTwo)
    {
        NGroup& second = rig.addGroup ("Second");
        second.settings.outputPair = 1;
        zones.push_back (&rig.addZone (high, 44100, &low, &second));
    }
    for (NZone* zone : zones)
    {
        zone->settings.releaseTime = 0.004f;
        zone->recomputeZone();
    }

    constexpr int blockSize = 100;
    constexpr int blocks = 120;
    SceneRender render;
    std::vector<Signal>& out = render.channels;
    out.resize (4);
    std::vector<Signal> block (4, Signal (blockSize));
    float* pointers[4] = { block[0].data(), block[1].data(), block[2].data(), block[3].data() };
    for (int b = 0; b < blocks; ++b)
    {
        for (int n = 0; n < c.notes; ++n)
        {
            const int start = n * 37 % (blocks * blockSize / 2);
            const int end = start + 300 + n * 211 % 4000;
            const auto key = static_cast<uint8_t> (40 + n % 48);
            if (start / blockSize == b)
                rig.engine.addHostEvent (0x90, 0, key, static_cast<uint8_t> (30 + n % 90), static_cast<uint32_t> (start % blockSize));
            if (end / blockSize == b)
                rig.engine.addHostEvent (0x80, 0, key, 0, static_cast<uint32_t> (end % blockSize));
        }
        rig.engine.render (pointers, 4, blockSize);
        for (size_t channel = 0; channel < 4; ++channel)
            out[channel].insert (out[channel].end(), block[channel].begin(), block[channel].end());
    }
    render.stolen = rig.engine.voicesStolen();
    render.voiceRunsOnSecondThread = rig.engine.voiceRunsOnSecondThread();
    return render;
}
} // namespace

// The second thread takes voices only while it is scheduled, and with few voices only
// when it claims one before the render thread has rendered the others, so the scene is
// rendered again until it has taken a good share, and for longer while it has taken none.
TEST_P (SharedVoices, RenderBitForBitAsOneThread)
{
    const auto& c = GetParam();
    const SceneRender alone = renderScene (c, 1);
    if (c.voices < c.notes * (c.secondGroupOnPairTwo ? 2 : 1))
        EXPECT_GT (alone.stolen, 0u);
    for (size_t channel = 0; channel < 4; ++channel)
    {
        const bool sounds = channel < 2 || c.secondGroupOnPairTwo;
        EXPECT_EQ (std::any_of (alone.channels[channel].begin(), alone.channels[channel].end(), [] (float v) { return v != 0.0f; }), sounds)
            << "channel " << channel;
    }

    uint64_t voiceRunsOnSecondThread = 0;
    for (int attempt = 0; (attempt < 50 && voiceRunsOnSecondThread < 500) || (attempt < 1000 && voiceRunsOnSecondThread == 0); ++attempt)
    {
        const SceneRender shared = renderScene (c, 2);
        voiceRunsOnSecondThread += shared.voiceRunsOnSecondThread;
        EXPECT_EQ (shared.stolen, alone.stolen);
        for (size_t channel = 0; channel < 4; ++channel)
            for (size_t n = 0; n < alone.channels[channel].size(); ++n)
                ASSERT_EQ (std::bit_cast<uint32_t> (shared.channels[channel][n]), std::bit_cast<uint32_t> (alone.channels[channel][n]))
                    << "channel " << channel << ", sample " << n << ", attempt " << attempt;
    }
    EXPECT_GT (voiceRunsOnSecondThread, 0u);
}

INSTANTIATE_TEST_SUITE_P (Table, SharedVoices, ::testing::ValuesIn (sharedVoicesCases), CaseName());
