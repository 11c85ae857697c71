#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

class NGroup;

// A change of the engine's active groups asked for outside the audio thread.
struct NGroupCommand
{
    enum class Kind : uint8_t
    {
        activate,
        deactivate,
        deactivateAll
    };

    Kind kind = Kind::activate;
    NGroup* group = nullptr;
};

// A fixed-size queue of group commands that any thread may push to and pop from without
// a lock or an allocation: every cell carries a sequence number that tells whether it
// is free for the pushing round or holds a command for the popping round. All counters
// use sequentially consistent order, so a thread that pushed and then fails to take the
// engine's group list over can rely on the list's holder seeing its command.
class NGroupCommandQueue
{
public:
    static constexpr size_t capacity = 256;

    NGroupCommandQueue()   // [any]
    {
        for (size_t i = 0; i < capacity; ++i)
            cells[i].sequence.store (i);
    }

    NGroupCommandQueue (const NGroupCommandQueue&) = delete;
    NGroupCommandQueue& operator= (const NGroupCommandQueue&) = delete;

    // [any] No lock. False when the queue is full.
    bool push (const NGroupCommand& command)
    {
        size_t position = tail.load();
        for (;;)
        {
            Cell& cell = cells[position % capacity];
            const auto lag = static_cast<std::ptrdiff_t> (cell.sequence.load() - position);
            if (lag == 0)
            {
                if (tail.compare_exchange_weak (position, position + 1))
                {
                    cell.command = command;
                    cell.sequence.store (position + 1);
                    return true;
                }
            }
            else if (lag < 0)
            {
                return false;
            }
            else
            {
                position = tail.load();
            }
        }
    }

    // [any] No lock. False when no command is ready.
    bool pop (NGroupCommand& command)
    {
        size_t position = head.load();
        for (;;)
        {
            Cell& cell = cells[position % capacity];
            const auto lag = static_cast<std::ptrdiff_t> (cell.sequence.load() - (position + 1));
            if (lag == 0)
            {
                if (head.compare_exchange_weak (position, position + 1))
                {
                    command = cell.command;
                    cell.sequence.store (position + capacity);
                    return true;
                }
            }
            else if (lag < 0)
            {
                return false;
            }
            else
            {
                position = head.load();
            }
        }
    }

    // [any] Whether a command has been pushed and not yet popped (a push under way may
    // count before its command can be popped).
    bool holdsCommands() const { return head.load() != tail.load(); }

private:
    struct Cell
    {
        std::atomic<size_t> sequence { 0 };
        NGroupCommand command;
    };

    std::array<Cell, capacity> cells;
    std::atomic<size_t> head { 0 };
    std::atomic<size_t> tail { 0 };
};
