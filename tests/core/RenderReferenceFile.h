/*
 * Carries a render to disk and back without changing a bit, and compares two renders by bit
 * pattern. A test asks regenerating() which way to go: write() stores the fresh render, otherwise
 * read() loads the stored one for expectBitIdentical(). No state is kept between calls.
 */
#pragma once

// Stored reference renders: float32 values, little-endian, in tests/core/data. A test
// writes its reference when NSP_REGENERATE_RENDER_REFERENCE is 1 and otherwise compares
// its render with it bit for bit.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace referencefile
{
inline std::filesystem::path dataFolder()
{
    // Built from the source path the compiler recorded, so the folder belongs to the source tree,
    // not the build output.
    return std::filesystem::path (__FILE__).parent_path() / "data";
}

inline bool regenerating()
{
    const char* flag = std::getenv ("NSP_REGENERATE_RENDER_REFERENCE");
    // Only the exact text "1" counts; unset, empty or "true" means compare.
    return flag != nullptr && std::string (flag) == "1";
}

inline std::vector<float> read (const std::filesystem::path& path)
{
    std::vector<float> values;
    std::ifstream in (path, std::ios::binary);
    uint8_t bytes[4];
    // A missing file yields an empty vector, and one to three trailing bytes are dropped.
    while (in.read (reinterpret_cast<char*> (bytes), 4))
        values.push_back (std::bit_cast<float> (static_cast<uint32_t> (bytes[0]) | static_cast<uint32_t> (bytes[1]) << 8
                                                | static_cast<uint32_t> (bytes[2]) << 16 | static_cast<uint32_t> (bytes[3]) << 24));
    return values;
}

inline bool write (const std::filesystem::path& path, const std::vector<float>& values)
{
    std::filesystem::create_directories (path.parent_path());
    std::ofstream out (path, std::ios::binary);
    for (const float value : values)
    {
        const auto bits = std::bit_cast<uint32_t> (value);
        // Shifting fixes the byte order on any host: 1.0f, bits 0x3F800000, is stored as 00 00 80
        // 3F.
        const char bytes[4] = { static_cast<char> (bits), static_cast<char> (bits >> 8), static_cast<char> (bits >> 16),
                                static_cast<char> (bits >> 24) };
        out.write (bytes, 4);
    }
    return static_cast<bool> (out);
}

// Fails at the first value whose bits differ, naming its frame and channel.
inline void expectBitIdentical (const std::vector<float>& rendered, const std::vector<float>& reference, int channels,
                                const std::filesystem::path& path)
{
    // Stops here on unequal sizes, so the loop can index both vectors.
    ASSERT_EQ (reference.size(), rendered.size()) << "missing or short " << path << "; set NSP_REGENERATE_RENDER_REFERENCE=1 to write it";
    // As bits, 0.0 and -0.0 differ while identical NaNs match. With four channels, index 10 is
    // frame 2, channel 2.
    for (size_t i = 0; i < rendered.size(); ++i)
        ASSERT_EQ (std::bit_cast<uint32_t> (rendered[i]), std::bit_cast<uint32_t> (reference[i]))
            << "frame " << i / static_cast<size_t> (channels) << " channel " << i % static_cast<size_t> (channels) << ": "
            << rendered[i] << " != " << reference[i];
}
} // namespace referencefile
