#pragma once

// A file that lives in memory (memfd_create) yet has a path the readers open as they open
// any file: /proc/self/fd/<n> reopens it with a position of its own, and pread and fstat
// work on it as on a file on disk. The readers stay as they are, and an input costs a
// write into memory instead of a file system's work. (fmemopen would not do: its FILE has
// no descriptor, which the readers' pread and fstat need.)

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace fuzzfile
{
class MemoryFile
{
public:
    explicit MemoryFile (const char* name) : descriptor (memfd_create (name, 0))
    {
        if (descriptor < 0)
        {
            std::perror ("memfd_create");
            std::abort();
        }
    }
    ~MemoryFile() { ::close (descriptor); }
    MemoryFile (const MemoryFile&) = delete;
    MemoryFile& operator= (const MemoryFile&) = delete;

    // The path that opens this file, in this process only.
    const std::string& path() const { return filePath; }

    // Makes the file hold exactly these bytes.
    bool replace (const uint8_t* data, size_t size) const
    {
        size_t done = 0;
        while (done < size)
        {
            const ssize_t written = pwrite (descriptor, data + done, size - done, static_cast<off_t> (done));
            if (written <= 0)
                return false;
            done += static_cast<size_t> (written);
        }
        return ftruncate (descriptor, static_cast<off_t> (size)) == 0;
    }

private:
    int descriptor;
    std::string filePath = "/proc/self/fd/" + std::to_string (descriptor);
};
} // namespace fuzzfile
