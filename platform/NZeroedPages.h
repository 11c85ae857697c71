#pragma once

#include <cstddef>

namespace nsp
{
// Memory the system hands out zeroed, in whole pages. Pages nobody has written stay out of
// the process's resident memory, so buffers that may never be used cost nothing until
// they are; the thread that first writes a page takes the cost of bringing it in.
class NZeroedPages
{
public:
    enum class PageSize
    {
        small,
        // Large pages (2 MiB) where the system offers them, else small ones: a few page
        // faults bring in what would take hundreds of small ones, each of which can stall
        // the other threads of the process on some virtual machines.
        large,
    };

    NZeroedPages() = default;
    // [any; allocates] At least bytes bytes, zeroed; throws std::bad_alloc when refused.
    // Large pages start at a large-page boundary.
    explicit NZeroedPages (size_t bytes, PageSize pageSize = PageSize::small);
    ~NZeroedPages();   // [any; allocates]

    NZeroedPages (NZeroedPages&& other) noexcept;
    NZeroedPages& operator= (NZeroedPages&& other) noexcept;   // [any; allocates]
    NZeroedPages (const NZeroedPages&) = delete;
    NZeroedPages& operator= (const NZeroedPages&) = delete;

    void* data() const { return pages; }   // [any] null when empty

    static constexpr size_t largePageBytes = size_t { 2 } << 20;

private:
    void release();

    void* pages = nullptr;
    // What was mapped: for large pages, more than asked, so that whole aligned large pages
    // cover the bytes.
    void* mapping = nullptr;
    size_t mappingLength = 0;
};
} // namespace nsp
