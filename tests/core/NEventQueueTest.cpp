/*
 * Exercises a bounded first-in, first-out queue, first from one thread to fix its capacity,
 * refusal and order, then with several producers against one consumer. Stamped values carry their
 * origin and position, which lets the consumer detect loss, duplication or reordering as each
 * value arrives.
 */
#include "engine/NEventQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace
{
struct Stamp
{
    uint32_t producer;
    uint32_t sequence;
};
}

TEST (NEventQueue, KeepsOrderAndRefusesWhenFull)
{
    // The requested 5 becomes a capacity of 8, and all eight cells can be filled before a push is
    // refused.
    NEventQueue<Stamp> queue (5);
    ASSERT_EQ (queue.capacity(), 8u);
    for (uint32_t i = 0; i < 8; ++i)
        ASSERT_TRUE (queue.push ({ 0, i }));
    EXPECT_FALSE (queue.push ({ 0, 8 }));

    Stamp popped {};
    ASSERT_TRUE (queue.pop (popped));
    EXPECT_EQ (popped.sequence, 0u);
    EXPECT_TRUE (queue.push ({ 0, 8 })) << "a pop makes room for one";
    EXPECT_FALSE (queue.push ({ 0, 9 }));

    // Around the ring more than once, still in order.
    for (uint32_t expected = 1; expected <= 8; ++expected)
    {
        ASSERT_TRUE (queue.pop (popped));
        EXPECT_EQ (popped.sequence, expected);
    }
    EXPECT_FALSE (queue.pop (popped));
}

// Producers racing for the cells of a small queue while the consumer empties it: every
// value arrives once, and each producer's values arrive in the order it pushed them.
TEST (NEventQueue, ManyProducersLoseNothingAndKeepEachOnesOrder)
{
    constexpr uint32_t producers = 4;
    constexpr uint32_t perProducer = 50000;
    // With 64 cells for 200000 values the producers can run into a full queue, so each retries a
    // refused push with the same value until it is accepted.
    NEventQueue<Stamp> queue (64);

    std::vector<std::thread> threads;
    for (uint32_t p = 0; p < producers; ++p)
        threads.emplace_back ([&queue, p] {
            for (uint32_t i = 0; i < perProducer; ++i)
                while (! queue.push ({ p, i }))
                    std::this_thread::yield();
        });

    std::vector<uint32_t> next (producers, 0);
    uint32_t received = 0;
    Stamp popped {};
    while (received < producers * perProducer)
    {
        if (! queue.pop (popped))
        {
            std::this_thread::yield();
            continue;
        }
        ASSERT_LT (popped.producer, producers);
        // next holds the sequence expected from each producer. A lost value would show up as a
        // higher number, a repeated one as a lower number.
        ASSERT_EQ (popped.sequence, next[popped.producer]) << "producer " << popped.producer;
        ++next[popped.producer];
        ++received;
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_FALSE (queue.pop (popped));
    for (uint32_t count : next)
        EXPECT_EQ (count, perProducer);
}
