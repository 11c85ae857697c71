#include "platform/NZeroedPages.h"

#include <new>
#include <utility>

#include <sys/mman.h>

namespace nsp
{
NZeroedPages::NZeroedPages (size_t bytes)
    : length (bytes)
{
    if (bytes == 0)
        return;
    // Anonymous private pages are zero until written, and not resident before.
    void* mapped = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    pages = mapped;
}

NZeroedPages::~NZeroedPages()
{
    release();
}

NZeroedPages::NZeroedPages (NZeroedPages&& other) noexcept
    : pages (std::exchange (other.pages, nullptr)), length (std::exchange (other.length, 0))
{
}

NZeroedPages& NZeroedPages::operator= (NZeroedPages&& other) noexcept
{
    if (this != &other)
    {
        release();
        pages = std::exchange (other.pages, nullptr);
        length = std::exchange (other.length, 0);
    }
    return *this;
}

void NZeroedPages::release()
{
    if (pages != nullptr)
        munmap (pages, length);
    pages = nullptr;
    length = 0;
}
} // namespace nsp
