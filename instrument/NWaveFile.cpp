#include "instrument/NWaveFile.h"

#include "instrument/NSampleConversion.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

static_assert (std::endian::native == std::endian::little, "samples are read as stored, little-endian");

namespace
{
// Sound files are read at positions given with each read, past the C library. Left
// buffered, the file would still have the library allocate a buffer, and ask the file's
// status for its size, the first time its length is sought.
NFile openUnbuffered (const std::string& path)
{
    NFile file = openFileUtf8 (path);
    if (file != nullptr)
        std::setvbuf (file.get(), nullptr, _IONBF, 0);
    return file;
}

constexpr uint64_t chunkHeaderBytes = 8;
constexpr uint64_t formatChunkBytes = 16;
constexpr uint64_t samplerChunkBytes = 36;
constexpr uint64_t sampleLoopBytes = 24;

// One area per reading thread: several instruments may load and stream at once.
std::array<uint8_t, NWaveFile::conversionBufferBytes>& conversionArea()
{
    alignas (8) thread_local std::array<uint8_t, NWaveFile::conversionBufferBytes> area;
    return area;
}

uint32_t readLE32 (const uint8_t* bytes)
{
    return static_cast<uint32_t> (bytes[0]) | static_cast<uint32_t> (bytes[1]) << 8
         | static_cast<uint32_t> (bytes[2]) << 16 | static_cast<uint32_t> (bytes[3]) << 24;
}

uint16_t readLE16 (const uint8_t* bytes)
{
    return static_cast<uint16_t> (bytes[0] | bytes[1] << 8);
}

bool hasId (const uint8_t* bytes, const char* id)
{
    return std::memcmp (bytes, id, 4) == 0;
}

bool readAt (std::FILE* file, uint64_t offset, void* destination, size_t bytes)
{
    return readFileAt (file, offset, destination, bytes) == bytes;
}

// Four printable ASCII characters, as every chunk identifier is.
bool isChunkId (const uint8_t* bytes)
{
    return std::all_of (bytes, bytes + 4, [] (uint8_t c) { return c >= 0x20 && c <= 0x7e; });
}
} // namespace

bool NWaveFile::open (const std::string& path, std::FILE*, uint64_t)
{
    close();
    header = {};
    headerIdentity.reset();
    filePath = path;

    file = openUnbuffered (path);
    if (file == nullptr || ! readHeader())
    {
        file.reset();
        return false;
    }
    headerIdentity = fileIdentity (file.get());
    opened = true;
    readPosition = 0;
    return true;
}

void NWaveFile::reopen()
{
    if (opened)
        return;
    // A streaming voice's fill reopens the file for every buffer; walking the chunks each
    // time cost more system calls than the read itself.
    if (headerIdentity)
    {
        NFile again = openUnbuffered (filePath);
        if (again != nullptr && fileIdentity (again.get()) == headerIdentity)
        {
            file = std::move (again);
            opened = true;
            readPosition = 0;
            return;
        }
    }
    open (filePath, nullptr, 0);
}

void NWaveFile::close()
{
    file.reset();
    opened = false;
}

bool NWaveFile::readHeader()
{
    uint8_t riff[12];
    if (! readAt (file.get(), 0, riff, sizeof (riff)) || ! hasId (riff, "RIFF") || ! hasId (riff + 8, "WAVE"))
        return false;
    header.riffSize = readLE32 (riff + 4);

    // Every chunk moves the offset forward by at least its 8-byte header, so the walk ends
    // at the RIFF size or the end of the file whatever sizes the chunks claim.
    const uint64_t length = fileLength (file.get());
    for (uint64_t offset = sizeof (riff); offset - chunkHeaderBytes < header.riffSize && offset + chunkHeaderBytes <= length;)
    {
        uint8_t chunk[chunkHeaderBytes];
        if (! readAt (file.get(), offset, chunk, sizeof (chunk)))
            break;
        const uint64_t body = offset + chunkHeaderBytes;
        const uint64_t size = readLE32 (chunk + 4);

        if (hasId (chunk, "fmt ") && ! readFormatChunk (body, size))
            return false;
        if (hasId (chunk, "data") && ! readDataChunk (body, size, length))
            return false;
        if (hasId (chunk, "smpl"))
            readSamplerChunk (body, size);

        offset = nextChunkOffset (body + size, size);
    }

    if (header.blockSize > 0)
        header.frames = header.dataSize / header.blockSize;
    return true;
}

bool NWaveFile::readFormatChunk (uint64_t body, uint64_t size)
{
    uint8_t format[formatChunkBytes];
    if (size < formatChunkBytes || ! readAt (file.get(), body, format, sizeof (format)))
        return false;

    const uint16_t tag = readLE16 (format);
    const uint32_t channels = readLE16 (format + 2);
    const uint32_t rate = readLE32 (format + 4);
    const uint32_t bits = readLE16 (format + 14);
    const uint32_t bytes = bits / 8;
    uint32_t blockSize = readLE16 (format + 12);
    if (blockSize == 0)
        blockSize = channels * bits / 8;

    // Integer PCM only; the block size must match, or a read would overrun its destination.
    if (tag != 1 || channels < 1 || channels > 2 || bytes < 1 || bytes > 4 || blockSize != channels * bytes
        || rate == 0 || rate > static_cast<uint32_t> (highestSampleRate))
        return false;

    header.channels = static_cast<int32_t> (channels);
    header.rate = static_cast<int32_t> (rate);
    header.sampleBytes = static_cast<int32_t> (bytes);
    header.blockSize = blockSize;
    return true;
}

bool NWaveFile::readDataChunk (uint64_t body, uint64_t size, uint64_t length)
{
    if (header.blockSize == 0)
        return false;   // no "fmt " chunk yet: the samples cannot be interpreted
    header.dataOffset = body;
    header.dataSize = std::min (size, length - body);
    return true;
}

void NWaveFile::readSamplerChunk (uint64_t body, uint64_t size)
{
    uint8_t sampler[samplerChunkBytes];
    if (size < samplerChunkBytes || ! readAt (file.get(), body, sampler, sizeof (sampler)))
        return;

    header.rootKey = static_cast<int8_t> (sampler[12]);
    header.rootKeyFound = true;

    // Only loops that fit in the chunk count; the first one gives the loop points.
    const uint64_t loops = std::min<uint64_t> (readLE32 (sampler + 28), (size - samplerChunkBytes) / sampleLoopBytes);
    uint8_t loop[sampleLoopBytes];
    if (loops > 0 && readAt (file.get(), body + samplerChunkBytes, loop, sizeof (loop)))
    {
        header.loopFound = true;
        header.loopStart = readLE32 (loop + 8);
        header.loopEnd = readLE32 (loop + 12);
    }
}

uint64_t NWaveFile::nextChunkOffset (uint64_t end, uint64_t size) const
{
    // An odd-sized chunk may be followed by a pad byte or not, depending on the writer:
    // the next chunk starts right after the data only if an identifier is found there.
    if (size % 2 == 0)
        return end;
    uint8_t id[4];
    return readAt (file.get(), end, id, sizeof (id)) && isChunkId (id) ? end : end + 1;
}

template <typename Sample>
uint64_t NWaveFile::readFrames (Sample* destination, uint64_t wanted)
{
    if (! opened || readPosition >= header.frames)
        return 0;
    uint64_t remaining = std::min (wanted, header.frames - readPosition);
    uint64_t delivered = 0;

    // Whole frames read at the frame's offset: a seek would cost a system call of its own.
    const auto readFramesAt = [this] (uint64_t frame, void* into, uint64_t frames) {
        return readFileAt (file.get(), header.dataOffset + frame * header.blockSize, into, frames * header.blockSize) / header.blockSize;
    };
    if (std::is_same_v<Sample, int16_t> && header.sampleBytes == 2)
    {
        delivered = readFramesAt (readPosition, destination, remaining);
    }
    else
    {
        auto& area = conversionArea();
        const uint64_t piece = area.size() / header.blockSize;
        const auto valuesPerFrame = static_cast<uint64_t> (header.channels);
        while (remaining > 0)
        {
            const uint64_t frames = std::min (remaining, piece);
            const uint64_t read = readFramesAt (readPosition + delivered, area.data(), frames);
            convertSamples (area.data(), header.sampleBytes, read * valuesPerFrame, destination + delivered * valuesPerFrame);
            delivered += read;
            remaining -= read;
            if (read < frames)
                break;
        }
    }
    readPosition += delivered;
    return delivered;
}

uint64_t NWaveFile::readFrames16 (int16_t* destination, uint64_t frames)
{
    return readFrames (destination, frames);
}

uint64_t NWaveFile::readFramesFloat (float* destination, uint64_t frames)
{
    return readFrames (destination, frames);
}

void NWaveFile::seekFrame (uint64_t frame)
{
    if (! opened)
        return;
    readPosition = std::min (frame, header.frames);
}
