#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Whole settings records read and written while other threads read or write single fields
// of them through loadField and storeField. Every field of the records is four bytes wide
// (the reserved byte runs are multiples of four), so a record is handled as a run of 32-bit
// words, each moved by one relaxed atomic access and thus seen whole by the other threads.

template <class Record>
concept WordRecord = std::is_trivially_copyable_v<Record> && sizeof (Record) % 4 == 0 && alignof (Record) >= 4;

// [any]
template <WordRecord Record>
Record loadRecord (const Record& record)
{
    Record copy;
    auto* source = reinterpret_cast<uint32_t*> (const_cast<Record*> (&record));
    auto* target = reinterpret_cast<uint32_t*> (&copy);
    for (size_t i = 0; i < sizeof (Record) / 4; ++i)
        target[i] = std::atomic_ref<uint32_t> (source[i]).load (std::memory_order_relaxed);
    return copy;
}

// [any]
template <WordRecord Record>
void storeRecord (Record& record, const Record& value)
{
    auto* target = reinterpret_cast<uint32_t*> (&record);
    const auto* source = reinterpret_cast<const uint32_t*> (&value);
    for (size_t i = 0; i < sizeof (Record) / 4; ++i)
        std::atomic_ref<uint32_t> (target[i]).store (source[i], std::memory_order_relaxed);
}
