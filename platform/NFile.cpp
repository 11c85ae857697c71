#include "platform/NFile.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include <fcntl.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static_assert (sizeof (off_t) == 8, "64-bit file offsets are required");

bool NOpenFailure::isMissing() const
{
    return systemError == ENOENT || systemError == ENOTDIR;
}

std::string NOpenFailure::reason() const
{
    if (notRegularFile)
        return "not a regular file";
    if (systemError == 0)
        return {};
    // The system's text, lower-cased to read inside a sentence.
    std::string text = std::strerror (systemError);
    if (! text.empty())
        text.front() = static_cast<char> (std::tolower (static_cast<unsigned char> (text.front())));
    return text;
}

NFile openFileUtf8 (const std::string& path, NOpenFailure& failure)
{
    failure = {};
    // Linux file names are UTF-8 bytes already. Opened without blocking, so that a named pipe
    // with no writer is seen and refused instead of waited on.
    const int descriptor = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
    {
        failure.systemError = errno;
        return nullptr;
    }
    struct stat status {};
    if (fstat (descriptor, &status) != 0)
        failure.systemError = errno;
    else if (S_ISDIR (status.st_mode))
        failure.systemError = EISDIR;
    else if (! S_ISREG (status.st_mode))
        failure.notRegularFile = true;

    std::FILE* file = nullptr;
    if (failure.systemError == 0 && ! failure.notRegularFile)
    {
        // Reads of a regular file wait for the disk as they always did.
        if (fcntl (descriptor, F_SETFL, fcntl (descriptor, F_GETFL) & ~O_NONBLOCK) != 0
            || (file = fdopen (descriptor, "rb")) == nullptr)
            failure.systemError = errno;
    }
    if (file == nullptr)
        ::close (descriptor);
    return NFile (file);
}

NFile openFileUtf8 (const std::string& path)
{
    NOpenFailure unused;
    return openFileUtf8 (path, unused);
}

std::string unreadableReason (const std::string& path)
{
    NOpenFailure failure;
    if (openFileUtf8 (path, failure) != nullptr || failure.isMissing())
        return {};
    return failure.reason();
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
