#include "engine/NInstrument.h"
#include "engine/NSEThreadClient.h"
#include "engine/NStreamingThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace
{
class CountingClient : public NSEThreadClient
{
public:
    void serviceStreams() override
    {
        std::unique_lock lock (mutex);
        ++served;
        changed.notify_all();
        changed.wait (lock, [this] { return !held; });
    }

    // Waits until at least `count` passes have begun; false after five seconds.
    bool waitForPasses (int count)
    {
        std::unique_lock lock (mutex);
        return changed.wait_for (lock, std::chrono::seconds (5), [&] { return served >= count; });
    }

    void hold (bool isHeld)
    {
        std::lock_guard lock (mutex);
        held = isHeld;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int served = 0;
    bool held = false;
};
}

TEST (StreamingThread, StartsWithTheFirstEngineAndStopsWithTheLast)
{
    ASSERT_EQ (NStreamingThread::clientCount(), 0);
    EXPECT_FALSE (NStreamingThread::isRunning());
    {
        std::optional<NInstrument> first (std::in_place);
        EXPECT_TRUE (NStreamingThread::isRunning());
        {
            NInstrument second;
            EXPECT_EQ (NStreamingThread::clientCount(), 2);
        }
        EXPECT_TRUE (NStreamingThread::isRunning());
        first.reset();
        EXPECT_FALSE (NStreamingThread::isRunning());
        EXPECT_EQ (NStreamingThread::clientCount(), 0);
    }
    {
        NInstrument later;
        EXPECT_TRUE (NStreamingThread::isRunning());
    }
    EXPECT_FALSE (NStreamingThread::isRunning());
}

TEST (StreamingThread, EachRequestServesEveryClient)
{
    NInstrument engine;
    CountingClient client;
    EXPECT_FALSE (NStreamingThread::registerClient (client));

    ASSERT_TRUE (NStreamingThread::requestService());
    EXPECT_TRUE (client.waitForPasses (1));
    ASSERT_TRUE (NStreamingThread::requestService());
    EXPECT_TRUE (client.waitForPasses (2));

    NStreamingThread::unregisterClient (client);
}

TEST (StreamingThread, StopsEvenWhenTheSemaphoreIsFull)
{
    CountingClient client;
    ASSERT_TRUE (NStreamingThread::registerClient (client));
    client.hold (true);
    ASSERT_TRUE (NStreamingThread::requestService());
    ASSERT_TRUE (client.waitForPasses (1));

    // The thread is inside a pass, so every further release stays counted.
    for (int i = 0; i < 999; ++i)
        ASSERT_TRUE (NStreamingThread::requestService()) << "release " << i;
    EXPECT_FALSE (NStreamingThread::requestService());

    client.hold (false);
    NStreamingThread::unregisterClient (client);
    EXPECT_FALSE (NStreamingThread::isRunning());
}
