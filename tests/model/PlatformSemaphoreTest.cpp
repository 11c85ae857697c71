#include "platform/NSemaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using nsp::NSemaphore;

TEST (PlatformSemaphore, ReleaseBeyondTheMaximumFailsAndKeepsTheCount)
{
    NSemaphore semaphore (0, 999);
    for (int i = 0; i < 999; ++i)
        ASSERT_TRUE (semaphore.release()) << "release " << i;

    EXPECT_FALSE (semaphore.release());
    EXPECT_EQ (semaphore.count(), 999);

    semaphore.acquire();
    EXPECT_TRUE (semaphore.release());
    EXPECT_EQ (semaphore.count(), 999);
}

TEST (PlatformSemaphore, InitialCountIsLimitedToTheRange)
{
    EXPECT_EQ (NSemaphore (5000, 999).count(), 999);
    EXPECT_EQ (NSemaphore (-5, 999).count(), 0);
    EXPECT_EQ (NSemaphore().count(), 0);
}

TEST (PlatformSemaphore, AcquireWaitsForARelease)
{
    NSemaphore semaphore;
    std::atomic<bool> acquired { false };
    std::thread waiter ([&] {
        semaphore.acquire();
        acquired.store (true);
    });

    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    EXPECT_FALSE (acquired.load());

    ASSERT_TRUE (semaphore.release());
    waiter.join();
    EXPECT_TRUE (acquired.load());
    EXPECT_EQ (semaphore.count(), 0);
}
