#pragma once

// The WAV files that the instrument reader fuzzer's seeds name and embed: written next to
// the instrument file under fuzz, and read by the seed writer to store their frames.

#include "RiffBuilder.h"

#include <array>
#include <filesystem>

namespace instrumentfuzz
{
struct Sound
{
    const char* name;   // relative to the instrument's folder
    uint16_t channels;
    uint16_t bits;
    int frames;
};

inline constexpr std::array sounds { Sound { "a.wav", 1, 16, 40 }, Sound { "Samples/b.wav", 2, 16, 30 },
                                     Sound { "Samples/c24.wav", 2, 24, 25 }, Sound { "located.wav", 1, 8, 20 } };

inline bool writeSounds (const std::filesystem::path& folder)
{
    for (const Sound& sound : sounds)
    {
        riff::Bytes samples;
        for (int i = 0; i < sound.frames * sound.channels * sound.bits / 8; ++i)
            samples.push_back (static_cast<uint8_t> (i * 53 + 7));
        std::filesystem::create_directories ((folder / sound.name).parent_path());
        if (! riff::writeFile (folder / sound.name, riff::wave (sound.channels, sound.bits, samples)))
            return false;
    }
    return true;
}
} // namespace instrumentfuzz
