#include "engine/NStreamingThread.h"

#include "engine/NSEThreadClient.h"
#include "engine/NWakeCounter.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
struct StreamingState
{
    std::mutex lifecycleMutex;   // orders starts and stops of the thread
    std::mutex clientsMutex;     // guards streamClients; held for a whole service pass
    std::vector<NSEThreadClient*> streamClients;
    std::atomic<bool> streamStop { false };
    std::thread streamThread;
    NWakeCounter streamingSemaphore;
};

StreamingState& state()
{
    // Never destroyed: a host may exit with engines alive, and destroying a running thread's
    // state at exit would end the process with std::terminate instead of letting it exit.
    static StreamingState& instance = *new StreamingState;
    return instance;
}

void serveUntilStopped()
{
    auto& s = state();
    for (;;)
    {
        s.streamingSemaphore.acquire();
        if (s.streamStop.load())
            return;
        std::lock_guard lock (s.clientsMutex);
        for (auto* client : s.streamClients)
            client->serviceStreams();
    }
}
}

bool NStreamingThread::registerClient (NSEThreadClient& client)
{
    auto& s = state();
    std::lock_guard lifecycle (s.lifecycleMutex);
    bool first = false;
    {
        std::lock_guard lock (s.clientsMutex);
        s.streamClients.push_back (&client);
        first = s.streamClients.size() == 1;
    }
    if (first)
    {
        s.streamStop.store (false);
        s.streamThread = std::thread (serveUntilStopped);
    }
    return first;
}

void NStreamingThread::unregisterClient (NSEThreadClient& client)
{
    auto& s = state();
    std::lock_guard lifecycle (s.lifecycleMutex);
    bool last = false;
    {
        std::lock_guard lock (s.clientsMutex);
        std::erase (s.streamClients, &client);
        last = s.streamClients.empty();
    }
    if (last && s.streamThread.joinable())
    {
        // A failed release (count at its maximum) still leaves counts that wake the thread.
        s.streamStop.store (true);
        s.streamingSemaphore.release();
        s.streamThread.join();
    }
}

bool NStreamingThread::requestService()
{
    return state().streamingSemaphore.release();
}

bool NStreamingThread::isRunning()
{
    auto& s = state();
    std::lock_guard lifecycle (s.lifecycleMutex);
    return s.streamThread.joinable();
}

int NStreamingThread::clientCount()
{
    auto& s = state();
    std::lock_guard lock (s.clientsMutex);
    return static_cast<int> (s.streamClients.size());
}
