#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// Carries short MIDI messages from the audio thread to the editor, which shows them on the
// panel and feeds them to the on-screen keyboard state on the message thread.
// One producer (the audio thread) and one consumer (the message thread). The producer
// never waits and never allocates: when the consumer falls behind, the oldest
// messages are overwritten, so only the display loses messages, never the audio.
class NoteMessageFifo
{
public:
    struct Message
    {
        uint8_t bytes[3] {};
        uint8_t size = 0;
        int32_t samplePosition = 0;
    };

    static constexpr uint32_t capacity = 256;

    // [audio] Wait-free.
    void push (const uint8_t* data, int size, int samplePosition) noexcept
    {
        const uint64_t index = written.load (std::memory_order_relaxed);
        Slot& slot = slots[index % capacity];
        slot.sequence.store (2 * index + 1, std::memory_order_relaxed);   // odd: being written
        uint32_t packed = 0;
        for (int i = 0; i < size && i < 3; ++i)
            packed |= uint32_t (data[i]) << (8 * i);
        packed |= uint32_t (size < 3 ? size : 3) << 24;
        // Released, so a reader that takes either field also sees the odd sequence above.
        slot.packedBytes.store (packed, std::memory_order_release);
        slot.samplePosition.store (samplePosition, std::memory_order_release);
        slot.sequence.store (2 * index + 2, std::memory_order_release);
        written.store (index + 1, std::memory_order_release);
    }

    // [message] Returns false when nothing is left. Skips what was overwritten.
    bool pop (Message& out) noexcept
    {
        for (;;)
        {
            const uint64_t end = written.load (std::memory_order_acquire);
            if (end - read > capacity)
                read = end - capacity;   // the oldest were overwritten
            if (read == end)
                return false;

            const Slot& slot = slots[read % capacity];
            const uint64_t before = slot.sequence.load (std::memory_order_acquire);
            // Acquired, so the second look at the sequence cannot come before them and sees
            // any write that has begun on the fields they read.
            const uint32_t packed = slot.packedBytes.load (std::memory_order_acquire);
            const int32_t position = slot.samplePosition.load (std::memory_order_acquire);
            const uint64_t after = slot.sequence.load (std::memory_order_relaxed);

            if (before != after || before != 2 * read + 2)
            {
                // The producer lapped us while we read: resynchronise on the newest data.
                ++read;
                continue;
            }

            out.size = uint8_t (packed >> 24);
            for (int i = 0; i < 3; ++i)
                out.bytes[i] = uint8_t (packed >> (8 * i));
            out.samplePosition = position;
            ++read;
            return true;
        }
    }

private:
    struct Slot
    {
        std::atomic<uint64_t> sequence { 0 };
        std::atomic<uint32_t> packedBytes { 0 };
        std::atomic<int32_t> samplePosition { 0 };
    };

    std::array<Slot, capacity> slots;
    std::atomic<uint64_t> written { 0 };
    uint64_t read = 0;   // consumer only
};
