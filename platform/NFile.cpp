#include "platform/NFile.h"

#include <cerrno>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static_assert (sizeof (off_t) == 8, "64-bit file offsets are required");

NFile openFileUtf8 (const std::string& path)
{
    // Linux file names are UTF-8 bytes already.
    return NFile (std::fopen (path.c_str(), "rb"));
}

bool seekFile (std::FILE* file, uint64_t offset)
{
    if (offset > static_cast<uint64_t> (INT64_MAX))
        return false;
    return fseeko (file, static_cast<off_t> (offset), SEEK_SET) == 0;
}

uint64_t readFileAt (std::FILE* file, uint64_t offset, void* destination, uint64_t bytes)
{
    auto* bytesOut = static_cast<char*> (destination);
    uint64_t done = 0;
    while (done < bytes && offset + done <= static_cast<uint64_t> (INT64_MAX))
    {
        const ssize_t read = pread (fileno (file), bytesOut + done, bytes - done, static_cast<off_t> (offset + done));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            break;
        done += static_cast<uint64_t> (read);
    }
    return done;
}

uint64_t tellFile (std::FILE* file)
{
    const off_t position = ftello (file);
    return position < 0 ? 0 : static_cast<uint64_t> (position);
}

uint64_t fileLength (std::FILE* file)
{
    const off_t position = ftello (file);
    if (position < 0 || fseeko (file, 0, SEEK_END) != 0)
        return 0;
    const off_t length = ftello (file);
    fseeko (file, position, SEEK_SET);
    return length < 0 ? 0 : static_cast<uint64_t> (length);
}

std::optional<NFileIdentity> fileIdentity (std::FILE* file)
{
    struct stat status {};
    if (file == nullptr || fstat (fileno (file), &status) != 0)
        return std::nullopt;
    return NFileIdentity { static_cast<uint64_t> (status.st_dev), static_cast<uint64_t> (status.st_ino), static_cast<uint64_t> (status.st_size),
                           static_cast<int64_t> (status.st_mtim.tv_sec), static_cast<int64_t> (status.st_mtim.tv_nsec) };
}
