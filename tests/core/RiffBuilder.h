#pragma once

// Builds RIFF/WAVE files byte by byte with chosen chunks, sizes and padding, so tests
// and the fuzzing corpus can make well-formed and malformed WAV files alike.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace riff
{
using Bytes = std::vector<uint8_t>;

inline void appendLE (Bytes& bytes, uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes.push_back (static_cast<uint8_t> (value >> (8 * i)));
}

inline void appendId (Bytes& bytes, const std::string& id)
{
    bytes.insert (bytes.end(), id.begin(), id.end());
}

struct Chunk
{
    std::string id;
    Bytes body;
    std::optional<uint32_t> declaredSize;   // the size field written; default the body size
    bool padded = true;                     // add the pad byte after an odd-sized body
};

// The body of a "fmt " chunk; blockSize 0 is written as given (the reader repairs it).
inline Bytes formatBody (uint16_t channels, uint16_t bits, uint32_t rate = 44100, uint16_t tag = 1,
                         std::optional<uint16_t> blockSize = std::nullopt)
{
    Bytes body;
    const uint16_t block = blockSize.value_or (static_cast<uint16_t> (channels * (bits / 8)));
    appendLE (body, tag, 2);
    appendLE (body, channels, 2);
    appendLE (body, rate, 4);
    appendLE (body, uint64_t { rate } * block, 4);
    appendLE (body, block, 2);
    appendLE (body, bits, 2);
    return body;
}

inline Chunk format (uint16_t channels, uint16_t bits, uint32_t rate = 44100)
{
    return { "fmt ", formatBody (channels, bits, rate), {}, true };
}

inline Chunk data (Bytes samples)
{
    return { "data", std::move (samples), {}, true };
}

struct Loop
{
    uint32_t start;
    uint32_t end;
};

// A "smpl" chunk with the given unity note and loop records; the loop count field says
// how many loops there are unless declaredLoops overrides it.
inline Chunk sampler (uint32_t unityNote, const std::vector<Loop>& loops, std::optional<uint32_t> declaredLoops = std::nullopt)
{
    Bytes body;
    appendLE (body, 0, 4);            // manufacturer
    appendLE (body, 0, 4);            // product
    appendLE (body, 22675, 4);        // sample period
    appendLE (body, unityNote, 4);
    appendLE (body, 0, 4);            // pitch fraction
    appendLE (body, 0, 4);            // SMPTE format
    appendLE (body, 0, 4);            // SMPTE offset
    appendLE (body, declaredLoops.value_or (static_cast<uint32_t> (loops.size())), 4);
    appendLE (body, 0, 4);            // sampler data
    for (size_t i = 0; i < loops.size(); ++i)
    {
        appendLE (body, i, 4);        // cue point id
        appendLE (body, 0, 4);        // type
        appendLE (body, loops[i].start, 4);
        appendLE (body, loops[i].end, 4);
        appendLE (body, 0, 4);        // fraction
        appendLE (body, 0, 4);        // play count
    }
    return { "smpl", std::move (body), {}, true };
}

// A "cue " chunk with the given number of 24-byte cue points.
inline Chunk cue (uint32_t points)
{
    Bytes body;
    appendLE (body, points, 4);
    for (uint32_t i = 0; i < points; ++i)
    {
        appendLE (body, i, 4);
        appendLE (body, i * 100, 4);
        appendId (body, "data");
        appendLE (body, 0, 4);
        appendLE (body, 0, 4);
        appendLE (body, i * 100, 4);
    }
    return { "cue ", std::move (body), {}, true };
}

// The whole file; the RIFF size field is the byte count after it unless overridden.
inline Bytes file (const std::vector<Chunk>& chunks, std::optional<uint32_t> riffSize = std::nullopt,
                   const std::string& riffId = "RIFF", const std::string& waveId = "WAVE")
{
    Bytes bytes;
    appendId (bytes, riffId);
    appendLE (bytes, 0, 4);
    appendId (bytes, waveId);
    for (const auto& chunk : chunks)
    {
        appendId (bytes, chunk.id);
        appendLE (bytes, chunk.declaredSize.value_or (static_cast<uint32_t> (chunk.body.size())), 4);
        bytes.insert (bytes.end(), chunk.body.begin(), chunk.body.end());
        if (chunk.padded && chunk.body.size() % 2 != 0)
            bytes.push_back (0);
    }
    const uint64_t size = riffSize.value_or (static_cast<uint32_t> (bytes.size() - 8));
    for (int i = 0; i < 4; ++i)
        bytes[4 + static_cast<size_t> (i)] = static_cast<uint8_t> (size >> (8 * i));
    return bytes;
}

// A plain PCM file: "fmt " then "data".
inline Bytes wave (uint16_t channels, uint16_t bits, Bytes samples, uint32_t rate = 44100)
{
    return file ({ format (channels, bits, rate), data (std::move (samples)) });
}

inline bool writeFile (const std::filesystem::path& path, const Bytes& bytes)
{
    std::FILE* out = std::fopen (path.c_str(), "wb");
    if (out == nullptr)
        return false;
    // An empty vector's data() may be null, which fwrite must not be given.
    const bool written = bytes.empty() || std::fwrite (bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose (out) == 0 && written;
}
} // namespace riff
