// The disk voices' stream buffers rely on pages that read as zero and take no resident
// memory until written: a voice that never plays must cost nothing.

#include "platform/NZeroedPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace
{
// How many pages of the region are in resident memory.
size_t residentPages (const void* start, size_t bytes)
{
    const auto pageSize = static_cast<size_t> (sysconf (_SC_PAGESIZE));
    std::vector<unsigned char> states ((bytes + pageSize - 1) / pageSize);
    EXPECT_EQ (mincore (const_cast<void*> (start), bytes, states.data()), 0);
    return static_cast<size_t> (std::count_if (states.begin(), states.end(), [] (unsigned char s) { return (s & 1) != 0; }));
}
}

TEST (ZeroedPages, ReadZeroAndStayOutOfMemoryUntilWritten)
{
    constexpr size_t bytes = 64 * 4096 + 100;
    nsp::NZeroedPages pages (bytes);
    auto* values = static_cast<uint8_t*> (pages.data());
    ASSERT_NE (values, nullptr);
    EXPECT_EQ (residentPages (values, bytes), 0u);

    values[0] = 1;
    values[bytes - 1] = 2;
    EXPECT_EQ (residentPages (values, bytes), 2u);
    EXPECT_TRUE (std::all_of (values + 1, values + 4096, [] (uint8_t v) { return v == 0; }));

    // Moved, the pages keep their values and have one owner.
    nsp::NZeroedPages moved (std::move (pages));
    EXPECT_EQ (pages.data(), nullptr);
    EXPECT_EQ (static_cast<uint8_t*> (moved.data())[bytes - 1], 2);
    moved = nsp::NZeroedPages (4096);
    EXPECT_EQ (static_cast<uint8_t*> (moved.data())[0], 0);
}

// Large pages are brought in whole where the system offers them, so only their start and
// that nothing is resident before a write are fixed; the bytes behave as small pages do.
TEST (ZeroedPages, LargePagesStartOnALargePageAndReadZeroUntilWritten)
{
    constexpr size_t bytes = 3 * nsp::NZeroedPages::largePageBytes + 100;
    nsp::NZeroedPages pages (bytes, nsp::NZeroedPages::PageSize::large);
    auto* values = static_cast<uint8_t*> (pages.data());
    ASSERT_NE (values, nullptr);
    EXPECT_EQ (reinterpret_cast<uintptr_t> (values) % nsp::NZeroedPages::largePageBytes, 0u);
    EXPECT_EQ (residentPages (values, bytes), 0u);

    values[0] = 1;
    values[bytes - 1] = 2;
    EXPECT_GE (residentPages (values, bytes), 2u);
    EXPECT_TRUE (std::all_of (values + 1, values + bytes - 1, [] (uint8_t v) { return v == 0; }));

    nsp::NZeroedPages moved (std::move (pages));
    EXPECT_EQ (pages.data(), nullptr);
    EXPECT_EQ (static_cast<uint8_t*> (moved.data())[bytes - 1], 2);
}

TEST (ZeroedPages, NoBytesGiveNoPages)
{
    EXPECT_EQ (nsp::NZeroedPages (0).data(), nullptr);
    EXPECT_EQ (nsp::NZeroedPages (0, nsp::NZeroedPages::PageSize::large).data(), nullptr);
    EXPECT_EQ (nsp::NZeroedPages().data(), nullptr);
}
