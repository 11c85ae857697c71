#pragma once

#include <atomic>
#include <cstdint>

// A counting semaphore of at most maximumWakeCount counts whose release takes no lock,
// so the audio thread may release it: the count is an atomic word, the sleeper waits on
// it with the library's atomic wait.
class NWakeCounter
{
public:
    static constexpr int32_t maximumWakeCount = 999;

    // [any] No lock, so the audio thread may call it. Adds a count and wakes the sleeper;
    // false at the maximum count, which stays as it is.
    bool release()
    {
        int32_t value = count.load();
        do
        {
            if (value >= maximumWakeCount)
                return false;
        } while (! count.compare_exchange_weak (value, value + 1));
        count.notify_one();
        return true;
    }

    // [any; locks] Blocks without time-out until the count is above 0, then takes one.
    void acquire()
    {
        for (;;)
        {
            int32_t value = count.load();
            while (value > 0)
                if (count.compare_exchange_weak (value, value - 1))
                    return;
            count.wait (0);
        }
    }

private:
    std::atomic<int32_t> count { 0 };
};
