#pragma once

#include <condition_variable>
#include <mutex>

namespace nsp
{
// A counting semaphore with a maximum count. A release that would pass the maximum
// fails and leaves the count as it is, so a caller can keep its request pending.
class NSemaphore
{
public:
    static constexpr int defaultMaximum = 999;

    // The initial count is limited to 0..maximum.
    explicit NSemaphore (int initialCount = 0, int maximumCount = defaultMaximum);

    // Any thread; locks briefly, never waits for a count. False when the count is at its maximum.
    bool release();

    // Any thread; blocks without time-out until the count is above 0, then takes one.
    void acquire();

    // Any thread; the count at the moment of the call.
    int count() const;

private:
    mutable std::mutex mutex;
    std::condition_variable available;
    int value;
    const int maximum;
};
}
