#include "processor/NoteMessageFifo.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
void pushNote (NoteMessageFifo& fifo, uint8_t key, int position)
{
    const uint8_t bytes[3] { 0x90, key, 100 };
    fifo.push (bytes, 3, position);
}
}

TEST (NoteMessageFifo, DeliversMessagesInOrderWithTheirSize)
{
    NoteMessageFifo fifo;
    const uint8_t programChange[2] { 0xC0, 5 };
    pushNote (fifo, 60, 7);
    fifo.push (programChange, 2, 9);

    NoteMessageFifo::Message m;
    ASSERT_TRUE (fifo.pop (m));
    EXPECT_EQ (m.size, 3);
    EXPECT_EQ (m.bytes[1], 60);
    EXPECT_EQ (m.samplePosition, 7);
    ASSERT_TRUE (fifo.pop (m));
    EXPECT_EQ (m.size, 2);
    EXPECT_EQ (m.bytes[0], 0xC0);
    EXPECT_EQ (m.bytes[1], 5);
    EXPECT_FALSE (fifo.pop (m));
}

TEST (NoteMessageFifo, WhenFullTheOldestMessagesAreDropped)
{
    NoteMessageFifo fifo;
    const int total = int (NoteMessageFifo::capacity) + 10;
    for (int i = 0; i < total; ++i)
        pushNote (fifo, uint8_t (i % 128), i);

    NoteMessageFifo::Message m;
    std::vector<int> positions;
    while (fifo.pop (m))
        positions.push_back (m.samplePosition);

    ASSERT_EQ (positions.size(), NoteMessageFifo::capacity);
    EXPECT_EQ (positions.front(), 10);
    EXPECT_EQ (positions.back(), total - 1);
}

// Run under ThreadSanitizer in CI: the producer must never wait and the consumer
// must only ever see whole messages, in increasing order.
TEST (NoteMessageFifo, ConsumerSeesOnlyWholeMessagesWhileTheProducerRuns)
{
    NoteMessageFifo fifo;
    constexpr int count = 200000;
    std::thread producer ([&] {
        for (int i = 0; i < count; ++i)
        {
            const uint8_t bytes[3] { 0x90, uint8_t (i & 0x7F), uint8_t ((i >> 7) & 0x7F) };
            fifo.push (bytes, 3, i);
        }
    });

    int last = -1;
    NoteMessageFifo::Message m;
    while (last < count - 1)
    {
        while (fifo.pop (m))
        {
            ASSERT_GT (m.samplePosition, last);
            EXPECT_EQ (m.bytes[1], m.samplePosition & 0x7F);
            EXPECT_EQ (m.bytes[2], (m.samplePosition >> 7) & 0x7F);
            last = m.samplePosition;
        }
        if (last < count - 1)
            std::this_thread::yield();
    }
    producer.join();
}
