/*
 * Checks the life of the one streaming thread that the engines share: it starts when the first
 * client registers, serves its clients on request and ends when the last one leaves. An
 * NInstrument is a client for as long as it exists; CountingClient takes that place where a test
 * has to see or hold up a pass. The thread belongs to the whole process, so a test must leave no
 * client behind.
 */
#include "engine/NInstrument.h"
#include "engine/NSEThreadClient.h"
#include "engine/NStreamingThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
class CountingClient : public NSEThreadClient
{
public:
    // Counts the pass before it waits, and the wait gives up the mutex, so the test can see a held
    // pass and still lift the hold.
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
    // False because the engine has already started the thread; a client that comes first gets
    // true, as in the next test.
    EXPECT_FALSE (NStreamingThread::registerClient (client));

    ASSERT_TRUE (NStreamingThread::requestService());
    EXPECT_TRUE (client.waitForPasses (1));
    ASSERT_TRUE (NStreamingThread::requestService());
    EXPECT_TRUE (client.waitForPasses (2));

    // The client is destroyed before the engine, whose thread would otherwise go on calling it.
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
    // The 999 waiting requests fill the semaphore, so one more is refused.
    EXPECT_FALSE (NStreamingThread::requestService());

    // The hold is lifted first: a thread kept inside serviceStreams could not end.
    client.hold (false);
    NStreamingThread::unregisterClient (client);
    EXPECT_FALSE (NStreamingThread::isRunning());
}

// Hosts exit with plug-ins still loaded, some through exit() from deep inside a library.
// The streaming thread is running then; the process must still end with the host's status.
TEST (StreamingThread, AProcessThatExitsWhileAnEngineLivesEndsWithItsOwnStatus)
{
    // fork copies only the calling thread, so the engine is made in the child to have its
    // streaming thread running at exit.
    const pid_t child = fork();
    ASSERT_NE (child, -1);
    if (child == 0)
    {
        static NInstrument* engine = new NInstrument();   // never destroyed, as by a host that exits
        (void) engine;
        std::exit (7);
    }
    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status)) << "ended by signal " << (WIFSIGNALED (status) ? WTERMSIG (status) : 0);
    EXPECT_EQ (WEXITSTATUS (status), 7);
}
