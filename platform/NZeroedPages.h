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
    NZeroedPages() = default;
    // [any; allocates] At least bytes bytes, zeroed; throws std::bad_alloc when refused.
    explicit NZeroedPages (size_t bytes);
    ~NZeroedPages();   // [any; allocates]

    NZeroedPages (NZeroedPages&& other) noexcept;
    NZeroedPages& operator= (NZeroedPages&& other) noexcept;   // [any; allocates]
    NZeroedPages (const NZeroedPages&) = delete;
    NZeroedPages& operator= (const NZeroedPages&) = delete;

    void* data() const { return pages; }   // [any] null when empty

private:
    void release();

    void* pages = nullptr;
    size_t length = 0;
};
} // namespace nsp
