#include "platform/NZeroedPages.h"

#include <cstdint>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace nsp
{
namespace
{
size_t roundUp (size_t bytes, size_t multiple)
{
    return (bytes + multiple - 1) / multiple * multiple;
}
}

NZeroedPages::NZeroedPages (size_t bytes, PageSize pageSize)
{
    if (bytes == 0)
        return;
    const bool large = pageSize == PageSize::large;
    const size_t advised = large ? roundUp (bytes, largePageBytes) : bytes;
    const size_t length = large ? advised + largePageBytes : bytes;
    // Anonymous private pages are zero until written, and not resident before.
    void* mapped = mmap (nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    mapping = mapped;
    mappingLength = length;
    pages = mapped;
    if (large)
    {
        const uintptr_t start = roundUp (reinterpret_cast<uintptr_t> (mapped), largePageBytes);
        pages = reinterpret_cast<void*> (start);
        // Refused where large pages are turned off: small pages then, which work the same.
        madvise (pages, advised, MADV_HUGEPAGE);
    }
}

NZeroedPages::~NZeroedPages()
{
    release();
}

NZeroedPages::NZeroedPages (NZeroedPages&& other) noexcept
    : pages (std::exchange (other.pages, nullptr)),
      mapping (std::exchange (other.mapping, nullptr)),
      mappingLength (std::exchange (other.mappingLength, 0))
{
}

NZeroedPages& NZeroedPages::operator= (NZeroedPages&& other) noexcept
{
    if (this != &other)
    {
        release();
        pages = std::exchange (other.pages, nullptr);
        mapping = std::exchange (other.mapping, nullptr);
        mappingLength = std::exchange (other.mappingLength, 0);
    }
    return *this;
}

void NZeroedPages::release()
{
    if (mapping != nullptr)
        munmap (mapping, mappingLength);
    pages = nullptr;
    mapping = nullptr;
    mappingLength = 0;
}
} // namespace nsp
