#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace standalonetest
{
// Asks until done() holds, for at most timeout: the program starts, draws, plays and quits,
// and a server starts, at the pace of the machine, which on a loaded one is slow.
inline bool eventually (const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds (30))
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (! done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    return true;
}
}
