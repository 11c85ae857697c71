#include "tools/common/NWavWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr uint16_t pcmTag = 1;
constexpr uint16_t floatTag = 3;
constexpr uint16_t extensibleTag = 0xFFFE;
constexpr uint64_t largestDataBytes = std::numeric_limits<uint32_t>::max() - 100;   // room for the header
constexpr int largestBlockBytes = std::numeric_limits<uint16_t>::max();              // the header's frame size field

void put (std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back (static_cast<uint8_t> (value >> (8 * i)));
}

void putId (std::vector<uint8_t>& out, const char* id)
{
    out.insert (out.end(), id, id + 4);
}

// Rounded to the nearest integer, ties to even, and limited to the format's range; NaN
// goes to the bottom. The value is limited first, so the rounding (one instruction on SSE2,
// where nearbyint is a library call) never sees a value outside the 32-bit range.
int32_t toInteger (float sample, float fullScale)
{
    const float scaled = sample * fullScale;
    if (! (scaled > -fullScale))
        return static_cast<int32_t> (-fullScale);
    const float limited = std::min (scaled, fullScale);
#if defined(__SSE2__)
    const int32_t rounded = _mm_cvtss_si32 (_mm_set_ss (limited));
#else
    const auto rounded = static_cast<int32_t> (std::nearbyint (limited));
#endif
    return std::min (rounded, static_cast<int32_t> (fullScale) - 1);
}

// Each sample of the frames as sampleBytes little-endian bytes, channel after channel.
template <size_t sampleBytes, typename Convert>
void interleave (const float* const* source, int frameCount, int channels, uint8_t* out, Convert&& convert)
{
    for (int f = 0; f < frameCount; ++f)
        for (int c = 0; c < channels; ++c)
        {
            const uint32_t bits = convert (source[c][f]);
            for (size_t b = 0; b < sampleBytes; ++b)
                *out++ = static_cast<uint8_t> (bits >> (8 * b));
        }
}
} // namespace

int bytesPerSample (NSampleFormat format)
{
    return format == NSampleFormat::int16 ? 2 : format == NSampleFormat::int24 ? 3 : 4;
}

NWavWriter::~NWavWriter()
{
    abandon();
}

namespace
{
// The file at path made for writing: a new file beside path, to be renamed over it, with
// the permissions the file at path has (those of a new file when there is none); or, when
// path names no regular file, path itself. Null with the reason in error when it cannot be
// made.
std::FILE* createFor (const std::string& path, std::string& writtenPath, std::string& error)
{
    struct stat existing {};
    const bool exists = ::stat (path.c_str(), &existing) == 0;
    if (exists && ! S_ISREG (existing.st_mode))
    {
        writtenPath = path;
        std::FILE* direct = std::fopen (path.c_str(), "wb");
        if (direct == nullptr)
            error = "cannot create " + path + ": " + std::strerror (errno);
        return direct;
    }
    std::string name = path + ".XXXXXX";
    const int descriptor = ::mkstemp (name.data());
    if (descriptor < 0)
    {
        error = "cannot create " + path + ": " + std::strerror (errno);
        return nullptr;
    }
    mode_t mode = existing.st_mode & 07777;
    if (! exists)
    {
        const mode_t mask = ::umask (0);
        ::umask (mask);
        mode = 0666 & ~mask;
    }
    std::FILE* temporary = ::fchmod (descriptor, mode) == 0 ? ::fdopen (descriptor, "wb") : nullptr;
    if (temporary == nullptr)
    {
        error = "cannot create " + path + ": " + std::strerror (errno);
        ::close (descriptor);
        ::unlink (name.c_str());
        return nullptr;
    }
    writtenPath = name;
    return temporary;
}
} // namespace

bool NWavWriter::open (const std::string& path, int channelCount, uint32_t sampleRate, NSampleFormat format, std::string& error)
{
    if (channelCount < 1 || channelCount > largestBlockBytes / bytesPerSample (format))
    {
        error = "a WAV file cannot hold " + std::to_string (channelCount) + " channels of this format";
        return false;
    }
    abandon();
    std::string writtenPath;
    file.reset (createFor (path, writtenPath, error));
    if (file == nullptr)
        return false;
    filePath = writtenPath;
    targetPath = writtenPath == path ? std::string() : path;
    channels = channelCount;
    rate = sampleRate;
    sampleFormat = format;
    frames = 0;
    writeHeader();
    if (std::ferror (file.get()) != 0)
    {
        error = "cannot write " + path + ": " + std::strerror (errno);
        abandon();
        return false;
    }
    return true;
}

uint64_t NWavWriter::dataBytes() const
{
    return frames * static_cast<uint64_t> (bytesPerSample (sampleFormat)) * static_cast<uint64_t> (channels);
}

void NWavWriter::writeHeader()
{
    const bool isFloat = sampleFormat == NSampleFormat::float32;
    const bool extensible = channels > 2;
    const uint32_t sampleBytes = static_cast<uint32_t> (bytesPerSample (sampleFormat));
    const uint32_t blockAlign = sampleBytes * static_cast<uint32_t> (channels);
    const uint64_t dataBytes = this->dataBytes();
    const uint32_t formatBytes = extensible ? 40 : isFloat ? 18 : 16;
    const uint32_t factBytes = isFloat ? 12 : 0;

    std::vector<uint8_t> header;
    putId (header, "RIFF");
    put (header, 4 + 8 + formatBytes + factBytes + 8 + dataBytes + dataBytes % 2, 4);
    putId (header, "WAVE");
    putId (header, "fmt ");
    put (header, formatBytes, 4);
    put (header, extensible ? extensibleTag : isFloat ? floatTag : pcmTag, 2);
    put (header, static_cast<uint64_t> (channels), 2);
    put (header, rate, 4);
    put (header, uint64_t { rate } * blockAlign, 4);
    put (header, blockAlign, 2);
    put (header, sampleBytes * 8, 2);
    if (formatBytes > 16)
        put (header, extensible ? 22 : 0, 2);
    if (extensible)
    {
        put (header, sampleBytes * 8, 2);   // valid bits
        put (header, 0, 4);                 // no speaker mapping
        put (header, isFloat ? floatTag : pcmTag, 4);
        const uint8_t guidTail[12] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };
        header.insert (header.end(), guidTail, guidTail + 12);
    }
    if (isFloat)
    {
        putId (header, "fact");
        put (header, 4, 4);
        put (header, frames, 4);
    }
    putId (header, "data");
    put (header, dataBytes, 4);
    std::fwrite (header.data(), 1, header.size(), file.get());
}

bool NWavWriter::isOpen (std::string& error) const
{
    if (file == nullptr)
        error = "no WAV file is open";
    return file != nullptr;
}

bool NWavWriter::write (const float* const* source, int frameCount, std::string& error)
{
    if (! isOpen (error))
        return false;
    const size_t sampleBytes = static_cast<size_t> (bytesPerSample (sampleFormat));
    const size_t blockAlign = sampleBytes * static_cast<size_t> (channels);
    if ((frames + static_cast<uint64_t> (frameCount)) * blockAlign > largestDataBytes)
    {
        error = "the WAV file would exceed the 4 GiB a WAV file can hold";
        return false;
    }

    conversion.resize (static_cast<size_t> (frameCount) * blockAlign);
    uint8_t* out = conversion.data();
    switch (sampleFormat)
    {
        case NSampleFormat::float32:
            interleave<4> (source, frameCount, channels, out, [] (float sample) { return std::bit_cast<uint32_t> (sample); });
            break;
        case NSampleFormat::int24:
            interleave<3> (source, frameCount, channels, out,
                           [] (float sample) { return static_cast<uint32_t> (toInteger (sample, 8388608.0f)); });
            break;
        case NSampleFormat::int16:
            interleave<2> (source, frameCount, channels, out,
                           [] (float sample) { return static_cast<uint32_t> (toInteger (sample, 32768.0f)); });
            break;
    }

    if (std::fwrite (conversion.data(), 1, conversion.size(), file.get()) != conversion.size())
    {
        // Named as the file it is written for, not the temporary one that goes with it.
        const int reason = errno;
        error = "cannot write " + (targetPath.empty() ? filePath : targetPath) + ": " + std::strerror (reason);
        return false;
    }
    frames += static_cast<uint64_t> (frameCount);
    return true;
}

bool NWavWriter::close (std::string& error)
{
    if (! isOpen (error))
        return false;
    // A chunk of odd size is followed by a pad byte, so that a reader finds whatever a
    // later tool appends at an even offset.
    bool written = dataBytes() % 2 == 0 || std::fputc (0, file.get()) != EOF;
    written = written && std::fseek (file.get(), 0, SEEK_SET) == 0;
    if (written)
        writeHeader();
    written = written && std::fflush (file.get()) == 0 && std::ferror (file.get()) == 0;
    int reason = written ? 0 : errno;
    if (std::fclose (file.release()) != 0 && written)
    {
        written = false;
        reason = errno;
    }
    if (written && ! targetPath.empty() && std::rename (filePath.c_str(), targetPath.c_str()) != 0)
    {
        written = false;
        reason = errno;
    }
    const std::string shownPath = targetPath.empty() ? filePath : targetPath;
    if (! written)
    {
        error = "cannot complete " + shownPath + ": " + std::strerror (reason != 0 ? reason : EIO);
        if (! targetPath.empty())
            ::unlink (filePath.c_str());
    }
    targetPath.clear();
    return written;
}

void NWavWriter::abandon()
{
    if (file == nullptr)
        return;
    file.reset();
    if (! targetPath.empty())
        ::unlink (filePath.c_str());
    targetPath.clear();
}
