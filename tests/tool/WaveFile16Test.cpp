// Whole 16-bit WAV files as the sound font importer writes its samples, read back byte by byte.
#include "tools/common/NWavFile16.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes readBytes (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return Bytes (std::istreambuf_iterator<char> (in), {});
}

// While it lives, files of this process cannot grow past limit bytes: writes beyond fail
// instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t limit)
    {
        getrlimit (RLIMIT_FSIZE, &saved);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        const rlimit lowered { limit, saved.rlim_max };
        setrlimit (RLIMIT_FSIZE, &lowered);
    }

    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

private:
    rlimit saved {};
    void (*previousHandler) (int) = SIG_DFL;
};

TEST (WaveFile16, WritesAStereoHeaderAndInterleavedFrames)
{
    TempFolder folder;
    const auto path = folder.file ("pair.wav");
    std::string error;
    ASSERT_TRUE (writeWave16 (path.string(), 2, 8000, { 1, -1, 32767, -32768 }, error));
    const Bytes expected { 'R', 'I', 'F', 'F', 0x2C, 0, 0, 0, 'W', 'A', 'V', 'E',
                           'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0, 0x40, 0x1F, 0, 0, 0x00, 0x7D, 0, 0, 4, 0, 16, 0,
                           'd', 'a', 't', 'a', 8, 0, 0, 0,
                           0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x80 };
    EXPECT_EQ (readBytes (path), expected);
}

TEST (WaveFile16, WritesEverySixteenBitValueUnchanged)
{
    TempFolder folder;
    const auto path = folder.file ("all.wav");
    std::vector<int16_t> frames;
    for (int v = -32768; v <= 32767; ++v)
        frames.push_back (static_cast<int16_t> (v));
    std::string error;
    ASSERT_TRUE (writeWave16 (path.string(), 1, 44100, frames, error));

    const Bytes bytes = readBytes (path);
    ASSERT_EQ (bytes.size(), 44 + 2 * frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const auto value = static_cast<uint16_t> (bytes[44 + 2 * i] | bytes[45 + 2 * i] << 8);
        ASSERT_EQ (static_cast<int16_t> (value), frames[i]) << i;
    }
}

TEST (WaveFile16, LeavesNoFileBehindWhenItCannotBeWritten)
{
    TempFolder folder;
    std::string error;
    EXPECT_FALSE (writeWave16 (folder.file ("no/such/folder/x.wav").string(), 1, 44100, { 0, 1, 2 }, error));

    const auto path = folder.file ("cut.wav");
    {
        const FileSizeLimit limit (1000);
        EXPECT_FALSE (writeWave16 (path.string(), 1, 44100, std::vector<int16_t> (4000, 7), error));
    }
    EXPECT_FALSE (std::filesystem::exists (path));
}

// A write that failed removed the file that was at its path before.
TEST (WaveFile16, AFailedWriteLeavesTheFileThatWasThereAndSaysWhy)
{
    TempFolder folder;
    const auto path = folder.file ("kept.wav");
    std::ofstream (path, std::ios::binary) << "old";
    std::string error;
    {
        const FileSizeLimit limit (1000);
        EXPECT_FALSE (writeWave16 (path.string(), 1, 44100, std::vector<int16_t> (4000, 7), error));
    }
    EXPECT_EQ (readBytes (path), (Bytes { 'o', 'l', 'd' }));
    EXPECT_EQ (error, "cannot write " + path.string() + ": " + std::strerror (EFBIG));
    EXPECT_EQ (std::distance (std::filesystem::directory_iterator (folder.file ("")), {}), 1) << "only the old file";
}
} // namespace
