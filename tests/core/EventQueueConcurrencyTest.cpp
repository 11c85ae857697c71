#include "EngineTestSupport.h"

#include "instrument/NSettingsField.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A host block of thousands of events goes into the block's list without a loss: each
// event runs at its own sample, in the host's order.
TEST (HostEvents, AHostBlockOfThousandsRunsEachAtItsSample)
{
    constexpr int events = 5000;
    constexpr uint32_t samples = 1024;
    NInstrument engine;
    VolumeRecorder recorder (engine, events);
    engine.setDelegate (&recorder);

    for (int i = 0; i < events; ++i)
        engine.addHostEvent (0xB0, 0, 7, static_cast<uint8_t> (i % 128), static_cast<uint32_t> (i / 5));
    for (uint32_t j = 0; j < samples; ++j)
    {
        engine.processEvents (j, j == samples - 1);
        ASSERT_EQ (recorder.values.size(), std::min<size_t> (events, 5 * (j + 1))) << "sample " << j;
    }
    engine.setDelegate (nullptr);

    for (int i = 0; i < events; ++i)
        ASSERT_EQ (recorder.values[static_cast<size_t> (i)], i % 128) << "event " << i;
    EXPECT_EQ (engine.droppedHostEvents(), 0u);
}

// With no block taking events (here the poster is the thread that renders), a full queue
// must not hang its poster: after one wait the overflow is dropped and counted, at once.
TEST (PostedEvents, OverflowWithNoBlockRunningIsDroppedAndCountedWithoutHanging)
{
    constexpr int overflow = 20;
    const auto capacity = static_cast<int> (NInstrument::postedEventCapacity);
    NInstrument engine;
    VolumeRecorder recorder (engine, static_cast<size_t> (capacity));
    engine.setDelegate (&recorder);

    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < capacity + overflow; ++i)
        engine.postEvent (0xB0, 0, 7, static_cast<uint8_t> (i % 128), 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ (engine.droppedPostedEvents(), static_cast<uint64_t> (overflow));
    // One wait of 50 ms for the first; every one of them waiting would take a second.
    EXPECT_LT (waited, std::chrono::milliseconds (500));

    renderBlock (engine, 4);
    ASSERT_EQ (recorder.values.size(), static_cast<size_t> (capacity));
    EXPECT_EQ (recorder.values.back(), (capacity - 1) % 128) << "the first ones were kept, in order";

    // The block took them: posting works again, and a later overflow waits again first.
    engine.postEvent (0xB0, 0, 7, 5, 0);
    renderBlock (engine, 4);
    EXPECT_EQ (recorder.values.back(), 5);
    EXPECT_EQ (engine.droppedPostedEvents(), static_cast<uint64_t> (overflow));
    engine.setDelegate (nullptr);
}

// While the audio thread keeps taking events, a poster that fills the queue waits for
// room on its own thread: nothing is dropped and the order holds.
TEST (PostedEvents, FullQueueMakesThePosterWaitWhileBlocksRun)
{
    const int events = 3 * static_cast<int> (NInstrument::postedEventCapacity);
    NInstrument engine;
    VolumeRecorder recorder (engine, static_cast<size_t> (events));
    engine.setDelegate (&recorder);

    std::atomic<bool> posting { true };
    std::thread audio ([&] {
        std::vector<float> left (64), right (64);
        float* outputs[] = { left.data(), right.data() };
        // Blocks at a host's pace, far slower than the poster fills the queue.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        while ((posting.load() || recorder.recorded.load() < static_cast<size_t> (events))
               && std::chrono::steady_clock::now() < deadline)
        {
            engine.render (outputs, 2, 64);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });
    for (int i = 0; i < events; ++i)
        engine.postEvent (0xB0, 0, 7, static_cast<uint8_t> (i % 128), 0);
    posting.store (false);
    audio.join();
    engine.setDelegate (nullptr);

    EXPECT_EQ (engine.droppedPostedEvents(), 0u);
    ASSERT_EQ (recorder.values.size(), static_cast<size_t> (events));
    for (int i = 0; i < events; ++i)
        ASSERT_EQ (recorder.values[static_cast<size_t> (i)], i % 128) << "event " << i;
}
