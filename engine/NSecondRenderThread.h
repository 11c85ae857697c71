#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

// A second thread for renders that may take another core (offline renders): it joins the
// render thread in a task, and the render goes on when both have ended it. The render
// hands it a task for every run of samples, so between tasks it spins a little before it
// sleeps rather than paying a wake-up each time. A task it has not begun by the time the
// render thread has ended its own part is withdrawn: the render never waits for the
// second thread to be scheduled, only for a task it has begun.
class NSecondRenderThread
{
public:
    // thread: 0 on the calling thread, 1 on the second one.
    using Task = void (*) (void* context, int thread);

    // [any; allocates] Starts the thread.
    NSecondRenderThread();
    // [any] Not while runOnBoth runs: stops the thread and waits for its end.
    ~NSecondRenderThread();

    NSecondRenderThread (const NSecondRenderThread&) = delete;
    NSecondRenderThread& operator= (const NSecondRenderThread&) = delete;

    // [audio] Offline renders only (it may sleep). Calls task (context, 0) on the calling
    // thread and, unless it has not begun by the time that call returns, task (context, 1)
    // on the second thread; returns when both calls have returned, and what the second
    // thread wrote is then visible to the caller. The task must leave work undone by the
    // second thread to the caller. One caller at a time.
    void runOnBoth (Task task, void* context);

private:
    void serve();

    // Written by runOnBoth before it posts a task, read by the second thread after it.
    Task postedTask = nullptr;
    void* postedContext = nullptr;
    std::atomic<uint32_t> posted { 0 };     // tasks posted
    // The last task begun by the second thread or withdrawn by the caller: whichever moves
    // it on first decides.
    std::atomic<uint32_t> decided { 0 };
    std::atomic<uint32_t> finished { 0 };   // tasks the second thread has ended
    std::atomic<bool> stopping { false };
    std::thread thread;
};
