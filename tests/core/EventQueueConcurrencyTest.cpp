#include "EngineTestSupport.h"

#include "instrument/NSettingsField.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
// Records the volume controller's value at every valuesChanged, on the audio thread.
class VolumeRecorder : public NSEDelegate
{
public:
    VolumeRecorder (NInstrument& engine, size_t expected) : engine (engine) { values.reserve (expected); }

    bool progress (float, const std::string&, const std::string&) override { return true; }
    void groupsChanged() override {}
    std::string sampleFileMissing (const std::string&) override { return {}; }
    void valuesChanged() override
    {
        values.push_back (engine.controllerValue (7));
        recorded.store (values.size());
    }

    NInstrument& engine;
    std::vector<int> values;
    std::atomic<size_t> recorded { 0 };
};

constexpr int eventsPerThread = 20000;
}

TEST (EventQueueConcurrency, TwoPostingThreadsAndTheAudioThreadLoseNothing)
{
    NInstrument engine;
    VolumeRecorder recorder (engine, 2 * eventsPerThread);
    engine.setDelegate (&recorder);

    // One thread posts volume values 0..63 in turn, the other 64..127.
    auto poster = [&] (int base) {
        for (int i = 0; i < eventsPerThread; ++i)
            engine.postEvent (0xB0, 0, 7, static_cast<uint8_t> (base + i % 64), i % 3 == 0 ? -1 : i % 64);
    };

    std::thread audio ([&] {
        std::vector<float> left (64), right (64);
        float* outputs[] = { left.data(), right.data() };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        while (recorder.recorded.load() < 2u * eventsPerThread && std::chrono::steady_clock::now() < deadline)
            engine.render (outputs, 2, 64);
    });
    std::thread low (poster, 0);
    std::thread high (poster, 64);
    low.join();
    high.join();
    audio.join();
    engine.setDelegate (nullptr);

    ASSERT_EQ (recorder.values.size(), 2u * eventsPerThread);
    int nextLow = 0;
    int nextHigh = 0;
    for (int value : recorder.values)
    {
        if (value < 64)
            ASSERT_EQ (value, nextLow++ % 64);
        else
            ASSERT_EQ (value, 64 + nextHigh++ % 64);
    }
    EXPECT_EQ (nextLow, eventsPerThread);
    EXPECT_EQ (nextHigh, eventsPerThread);
}

TEST (EventQueueConcurrency, EditorReadsOfGroupStateAreRaceFree)
{
    NInstrument engine;
    NGroup* second = engine.createGroup ("Second");
    std::atomic<bool> stop { false };

    // Plays the audio thread's part: group selection and controllers change state.
    std::thread audio ([&] {
        for (int i = 0; i < 20000; ++i)
        {
            if (i % 2 == 0)
                engine.activateGroup (second);
            else
                engine.deactivateGroup (second);
            engine.postEvent (0xB0, 0, 7, static_cast<uint8_t> (i % 128), 0);
            engine.postEvent (0xE0, 0, 0, static_cast<uint8_t> (i % 128), 0);
            renderBlock (engine, 4);
        }
        stop.store (true);
    });

    int reads = 0;
    do
    {
        EXPECT_EQ (engine.currentGroupIndex(), 1);
        EXPECT_GT (engine.getPitchBendRatio(), 0.0f);
        EXPECT_LE (loadField (engine.settings.volume), 0.0f);
        reads += engine.isGroupActive (second) ? 1 : 0;
        reads += engine.getGainTarget() > 0.0f ? 1 : 0;
    } while (!stop.load());
    audio.join();
    EXPECT_GT (reads, 0);
}
