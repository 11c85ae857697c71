#include "engine/NSecondRenderThread.h"

#include <chrono>

namespace
{
// Longer than the render's own work between two runs of samples, far shorter than a block.
// Timed rather than counted, as a pause instruction lasts from a few cycles to over a
// hundred depending on the processor.
constexpr auto spinTime = std::chrono::microseconds (50);
constexpr int checksBetweenClockReads = 32;

void pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// The counter's next value after seen: spun for at first, then slept for.
uint32_t awaitChange (const std::atomic<uint32_t>& counter, uint32_t seen)
{
    const auto spinEnd = std::chrono::steady_clock::now() + spinTime;
    do
    {
        for (int check = 0; check < checksBetweenClockReads; ++check)
        {
            const uint32_t now = counter.load (std::memory_order_acquire);
            if (now != seen)
                return now;
            pause();
        }
    } while (std::chrono::steady_clock::now() < spinEnd);
    for (;;)
    {
        counter.wait (seen, std::memory_order_acquire);
        const uint32_t now = counter.load (std::memory_order_acquire);
        if (now != seen)
            return now;
    }
}
} // namespace

NSecondRenderThread::NSecondRenderThread() : thread ([this] { serve(); })
{
}

NSecondRenderThread::~NSecondRenderThread()
{
    stopping.store (true, std::memory_order_relaxed);
    posted.fetch_add (1, std::memory_order_release);
    posted.notify_one();
    thread.join();
}

void NSecondRenderThread::runOnBoth (Task task, void* context)
{
    postedTask = task;
    postedContext = context;
    const uint32_t ticket = posted.fetch_add (1, std::memory_order_release) + 1;
    posted.notify_one();
    task (context, 0);
    uint32_t undecided = ticket - 1;
    if (decided.compare_exchange_strong (undecided, ticket, std::memory_order_acq_rel))
        return;   // withdrawn before the second thread began it
    for (uint32_t done = finished.load (std::memory_order_acquire); done != ticket;)
        done = awaitChange (finished, done);
}

void NSecondRenderThread::serve()
{
    for (uint32_t seen = 0;;)
    {
        seen = awaitChange (posted, seen);
        if (stopping.load (std::memory_order_relaxed))
            return;
        uint32_t undecided = seen - 1;
        if (! decided.compare_exchange_strong (undecided, seen, std::memory_order_acq_rel))
            continue;   // withdrawn
        postedTask (postedContext, 1);
        finished.store (seen, std::memory_order_release);
        finished.notify_one();
    }
}
