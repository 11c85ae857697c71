#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

// Binary file access shared by the instrument file reader and the sound files.
// Offsets are 64-bit so that instrument files of 4 GiB and more are addressed whole.

struct NFileCloser
{
    void operator() (std::FILE* file) const { std::fclose (file); }
};

// An open C runtime file that closes itself.
using NFile = std::unique_ptr<std::FILE, NFileCloser>;

// Why a file did not open for reading.
struct NOpenFailure
{
    int systemError = 0;           // the errno of the open, or 0
    bool notRegularFile = false;   // it is there, but is a named pipe, a device or a socket

    // [any] No file is there (or a folder on the way is a file): a moved file, not a refused one.
    bool isMissing() const;
    // [any; allocates] What to tell the user, such as "permission denied" or "not a regular
    // file"; empty when nothing failed.
    std::string reason() const;
};

// Any thread; blocks on I/O. Opens a UTF-8 path for binary reading; null when it cannot be
// opened or is not a regular file. A named pipe or a device is refused at once, without
// waiting for a writer. Paths of any length are accepted.
NFile openFileUtf8 (const std::string& path);

// Any thread; blocks on I/O. The same, saying in failure why it did not open.
NFile openFileUtf8 (const std::string& path, NOpenFailure& failure);

// Any thread; blocks on I/O; allocates. Why the file at path is there but cannot be opened for
// reading; empty when it opens or is missing.
std::string unreadableReason (const std::string& path);

// Any thread; blocks on I/O. Sets the file position; false when the file refuses it.
bool seekFile (std::FILE* file, uint64_t offset);

// Any thread; blocks on I/O. Reads up to bytes bytes from offset without moving the file
// position (one system call, where a seek and a read take two); the bytes read, fewer at
// the end of the file or on an error.
uint64_t readFileAt (std::FILE* file, uint64_t offset, void* destination, uint64_t bytes);

// Any thread; blocks on I/O. The current file position.
uint64_t tellFile (std::FILE* file);

// Any thread; blocks on I/O. The length of the file in bytes; the file position is kept.
uint64_t fileLength (std::FILE* file);

// What the file system tells of an open file: which file it is (device and inode), its size
// and when its contents last changed. Two equal identities are the same file, unchanged.
struct NFileIdentity
{
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;

    bool operator== (const NFileIdentity&) const = default;
};

// Any thread. None when the system cannot tell.
std::optional<NFileIdentity> fileIdentity (std::FILE* file);
