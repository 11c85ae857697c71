#include "NWaveWriter.h"

#include <cstdio>
#include <filesystem>

namespace
{
void appendLE (std::vector<uint8_t>& bytes, uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes.push_back (static_cast<uint8_t> (value >> (8 * i)));
}
} // namespace

bool writeWave16 (const std::string& path, int channels, uint32_t sampleRate, const std::vector<int16_t>& frames)
{
    const uint32_t dataBytes = static_cast<uint32_t> (frames.size() * 2);
    const uint32_t blockBytes = static_cast<uint32_t> (channels * 2);
    std::vector<uint8_t> bytes;
    bytes.reserve (44 + dataBytes);
    bytes.insert (bytes.end(), { 'R', 'I', 'F', 'F' });
    appendLE (bytes, 36 + dataBytes, 4);
    bytes.insert (bytes.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    appendLE (bytes, 16, 4);
    appendLE (bytes, 1, 2);   // integer PCM
    appendLE (bytes, static_cast<uint32_t> (channels), 2);
    appendLE (bytes, sampleRate, 4);
    appendLE (bytes, sampleRate * blockBytes, 4);
    appendLE (bytes, blockBytes, 2);
    appendLE (bytes, 16, 2);
    bytes.insert (bytes.end(), { 'd', 'a', 't', 'a' });
    appendLE (bytes, dataBytes, 4);
    for (const int16_t value : frames)
        appendLE (bytes, static_cast<uint16_t> (value), 2);

    std::FILE* out = std::fopen (path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite (bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose (out) == 0 && written)
        return true;
    std::error_code ignored;
    std::filesystem::remove (path, ignored);
    return false;
}
