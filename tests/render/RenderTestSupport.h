#pragma once

// Files for the renderer's tests: small MIDI files built byte by byte, and a reader for the
// WAV files the renderer writes (any channel count, 16, 24 or float).

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace rendertest
{
using Bytes = std::vector<uint8_t>;

inline Bytes operator+ (Bytes a, const Bytes& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

inline Bytes be32 (uint32_t v)
{
    return { static_cast<uint8_t> (v >> 24), static_cast<uint8_t> (v >> 16), static_cast<uint8_t> (v >> 8), static_cast<uint8_t> (v) };
}

// An "MThd" chunk.
inline Bytes midiHeader (int format, int tracks, uint16_t division)
{
    return Bytes { 'M', 'T', 'h', 'd' } + be32 (6)
           + Bytes { 0, static_cast<uint8_t> (format), 0, static_cast<uint8_t> (tracks), static_cast<uint8_t> (division >> 8),
                     static_cast<uint8_t> (division) };
}

// A chunk of any kind around body.
inline Bytes chunk (const char* id, const Bytes& body)
{
    return Bytes (id, id + 4) + be32 (static_cast<uint32_t> (body.size())) + body;
}

inline Bytes track (const Bytes& body)
{
    return chunk ("MTrk", body);
}

inline const Bytes endOfTrack { 0x00, 0xFF, 0x2F, 0x00 };

inline void writeBytes (const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out (path, std::ios::binary);
    out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
}

inline Bytes readBytes (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return Bytes (std::istreambuf_iterator<char> (in), {});
}

struct Wave
{
    int formatTag = 0;   // 1 PCM, 3 float, 0xFFFE extensible
    int subFormat = 0;   // of an extensible file
    int channels = 0;
    uint32_t rate = 0;
    int bits = 0;
    std::vector<std::vector<float>> samples;   // per channel, integers scaled to -1..1

    size_t frames() const { return samples.empty() ? 0 : samples[0].size(); }
};

inline uint32_t le (const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// None when the bytes are no RIFF WAVE with fmt and data chunks whose sizes agree with the
// file's length.
inline std::optional<Wave> readWave (const std::filesystem::path& path)
{
    const Bytes b = readBytes (path);
    if (b.size() < 12 || std::memcmp (b.data(), "RIFF", 4) != 0 || std::memcmp (b.data() + 8, "WAVE", 4) != 0
        || le (b.data() + 4, 4) != b.size() - 8)
        return std::nullopt;
    Wave wave;
    for (size_t at = 12; at + 8 <= b.size();)
    {
        const uint32_t size = le (b.data() + at + 4, 4);
        const uint8_t* body = b.data() + at + 8;
        if (size > b.size() - at - 8)
            return std::nullopt;
        if (std::memcmp (b.data() + at, "fmt ", 4) == 0)
        {
            wave.formatTag = static_cast<int> (le (body, 2));
            wave.channels = static_cast<int> (le (body + 2, 2));
            wave.rate = le (body + 4, 4);
            wave.bits = static_cast<int> (le (body + 14, 2));
            if (wave.formatTag == 0xFFFE && size >= 40)
                wave.subFormat = static_cast<int> (le (body + 24, 4));
        }
        if (std::memcmp (b.data() + at, "data", 4) == 0)
        {
            const int bytes = wave.bits / 8;
            if (wave.channels == 0 || bytes == 0)
                return std::nullopt;
            const bool isFloat = wave.formatTag == 3 || wave.subFormat == 3;
            const size_t frames = size / static_cast<size_t> (bytes * wave.channels);
            wave.samples.assign (static_cast<size_t> (wave.channels), std::vector<float> (frames));
            for (size_t f = 0; f < frames; ++f)
                for (int c = 0; c < wave.channels; ++c)
                {
                    const uint8_t* p = body + (f * static_cast<size_t> (wave.channels) + static_cast<size_t> (c)) * static_cast<size_t> (bytes);
                    const uint32_t raw = le (p, bytes);
                    float value = 0.0f;
                    if (isFloat)
                        std::memcpy (&value, &raw, 4);
                    else
                    {
                        const int shift = 32 - 8 * bytes;
                        value = static_cast<float> (static_cast<int32_t> (raw << shift) >> shift) / static_cast<float> (1u << (8 * bytes - 1));
                    }
                    wave.samples[static_cast<size_t> (c)][f] = value;
                }
        }
        at += 8 + size + (size & 1);
    }
    if (wave.samples.empty())
        return std::nullopt;
    return wave;
}

// The first frame at or after from whose magnitude reaches level, or -1.
inline long firstFrameAbove (const std::vector<float>& channel, float level, size_t from = 0)
{
    for (size_t f = from; f < channel.size(); ++f)
        if (std::abs (channel[f]) >= level)
            return static_cast<long> (f);
    return -1;
}

// The frequency of a steady tone, from the mean distance of its rising zero crossings.
inline double zeroCrossingFrequency (const std::vector<float>& channel, size_t from, size_t frames, double rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t f = from + 1; f < from + frames && f < channel.size(); ++f)
        if (channel[f - 1] < 0.0f && channel[f] >= 0.0f)
        {
            const double exact = static_cast<double> (f - 1) + channel[f - 1] / (channel[f - 1] - channel[f]);
            if (first < 0.0)
                first = exact;
            last = exact;
            ++crossings;
        }
    return crossings > 1 ? rate * (crossings - 1) / (last - first) : 0.0;
}
} // namespace rendertest
