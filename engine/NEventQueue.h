#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

// A fixed-capacity queue that many threads push to and one thread pops from, without a
// lock and, after construction, without an allocation. Every cell carries a sequence
// number that says whether it is free for the pushing round or holds a value for the
// popping round, so a push claims its cell with one compare-and-swap and a pop is a
// plain read. Values leave in the order their pushes claimed cells; a push that has
// claimed a cell but not yet filled it holds back the values behind it until it has.
template <class T>
class NEventQueue
{
    static_assert (std::is_trivially_copyable_v<T>);

public:
    // [any; allocates] The capacity is rounded up to a power of two, at least 2.
    explicit NEventQueue (size_t minimumCapacity)
        : mask (roundedCapacity (minimumCapacity) - 1),
          cells (std::make_unique<Cell[]> (mask + 1))
    {
        for (size_t i = 0; i <= mask; ++i)
            cells[i].sequence.store (i, std::memory_order_relaxed);
    }

    NEventQueue (const NEventQueue&) = delete;
    NEventQueue& operator= (const NEventQueue&) = delete;

    size_t capacity() const { return mask + 1; }   // [any]

    // [any] No lock. False when the queue is full.
    bool push (const T& value)
    {
        size_t position = tail.load (std::memory_order_relaxed);
        for (;;)
        {
            Cell& cell = cells[position & mask];
            const size_t sequence = cell.sequence.load (std::memory_order_acquire);
            const auto lag = static_cast<std::ptrdiff_t> (sequence - position);
            if (lag == 0)
            {
                if (tail.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    cell.value = value;
                    cell.sequence.store (position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (lag < 0)
            {
                return false;   // the cell still holds a value of the previous round
            }
            else
            {
                position = tail.load (std::memory_order_relaxed);
            }
        }
    }

    // [any] One consumer at a time (the engine's: the audio thread), no lock. False when
    // no value is ready.
    bool pop (T& value)
    {
        Cell& cell = cells[head & mask];
        if (cell.sequence.load (std::memory_order_acquire) != head + 1)
            return false;
        value = cell.value;
        cell.sequence.store (head + mask + 1, std::memory_order_release);
        ++head;
        return true;
    }

private:
    struct Cell
    {
        std::atomic<size_t> sequence { 0 };
        T value {};
    };

    static size_t roundedCapacity (size_t minimum)
    {
        size_t capacity = 2;
        while (capacity < minimum)
            capacity *= 2;
        return capacity;
    }

    const size_t mask;
    const std::unique_ptr<Cell[]> cells;
    alignas (64) std::atomic<size_t> tail { 0 };
    alignas (64) size_t head = 0;
};
