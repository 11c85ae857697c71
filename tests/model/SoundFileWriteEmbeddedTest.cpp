#include "instrument/NEmbeddedSoundFile.h"
#include "instrument/NWaveFile.h"
#include "platform/NFile.h"

#include "RiffBuilder.h"
#include "SoundReading.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Any values will do: the copy must equal what the source delivers.
riff::Bytes noise (size_t bytes)
{
    riff::Bytes values (bytes);
    uint32_t state = 12345;
    for (auto& v : values)
    {
        state = state * 1664525u + 1013904223u;
        v = static_cast<uint8_t> (state >> 24);
    }
    return values;
}

// Writes the sound as an embedded block between a prefix and a suffix; returns the file
// opened for reading, or null when writeEmbedded refused.
NFile writeBlock (NSoundFile& sound, int32_t format, const std::filesystem::path& path, uint64_t& blockBytes)
{
    std::FILE* out = std::fopen (path.c_str(), "wb");
    if (out == nullptr)
        return nullptr;
    const char prefix[5] { 'N', 'S', 'E', ' ', 0 };
    std::fwrite (prefix, 1, sizeof (prefix), out);
    const bool written = sound.writeEmbedded (out, format);
    blockBytes = static_cast<uint64_t> (std::ftell (out)) - sizeof (prefix);
    std::fwrite (prefix, 1, sizeof (prefix), out);
    std::fclose (out);
    return written ? openFileUtf8 (path.string()) : nullptr;
}

template <typename Sample>
void expectSameFrames (NSoundFile& copy, NSoundFile& source)
{
    const uint64_t frames = source.frameCount();
    source.reopen();
    EXPECT_EQ (readFramesAt<Sample> (copy, 0, frames + 1), readFramesAt<Sample> (source, 0, frames));
    source.close();
}
} // namespace

TEST (SoundFileWriteEmbedded, CopyReadsBackEqualSampleForSample)
{
    TempFolder temp;
    const uint64_t frames = 10000;   // more than two pieces of the writer
    int file = 0;
    for (uint16_t bits : { 8, 16, 24, 32 })
        for (uint16_t channels : { 1, 2 })
            for (int32_t format : { NSoundFile::format16, NSoundFile::formatFloat })
            {
                SCOPED_TRACE (std::to_string (bits) + " bits, channels " + std::to_string (channels) + ", format " + std::to_string (format));
                const auto wavePath = temp.file ("source" + std::to_string (file) + ".wav");
                ASSERT_TRUE (riff::writeFile (wavePath, riff::wave (channels, bits, noise (frames * channels * bits / 8), 32000)));
                NWaveFile wave;
                ASSERT_TRUE (wave.open (wavePath.string(), nullptr, 0));
                const bool leaveOpen = file % 2 == 0;
                if (! leaveOpen)
                    wave.close();

                uint64_t blockBytes = 0;
                NFile written = writeBlock (wave, format, temp.file ("copy" + std::to_string (file) + ".nse"), blockBytes);
                ASSERT_NE (written, nullptr);
                EXPECT_EQ (wave.isOpen(), leaveOpen);
                EXPECT_EQ (blockBytes, 24 + frames * channels * static_cast<uint64_t> (format));

                NEmbeddedSoundFile copy;
                ASSERT_TRUE (copy.open ("", written.get(), 5));
                EXPECT_EQ (copy.sampleRate(), 32000);
                EXPECT_EQ (copy.channelCount(), channels);
                EXPECT_EQ (copy.frameCount(), frames);
                if (format == NSoundFile::format16)
                    expectSameFrames<int16_t> (copy, wave);
                else
                    expectSameFrames<float> (copy, wave);

                // An embedded sound copies itself the same way.
                NFile again = writeBlock (copy, format, temp.file ("again" + std::to_string (file++) + ".nse"), blockBytes);
                ASSERT_NE (again, nullptr);
                NEmbeddedSoundFile second;
                ASSERT_TRUE (second.open ("", again.get(), 5));
                if (format == NSoundFile::format16)
                    expectSameFrames<int16_t> (second, copy);
                else
                    expectSameFrames<float> (second, copy);
            }
}

TEST (SoundFileWriteEmbedded, WritesNothingWhenTheFormatOrTheSoundCannotBeUsed)
{
    TempFolder temp;
    const auto wavePath = temp.file ("source.wav");
    ASSERT_TRUE (riff::writeFile (wavePath, riff::wave (1, 16, noise (200))));

    NWaveFile neverOpened;
    NWaveFile format3;
    ASSERT_TRUE (format3.open (wavePath.string(), nullptr, 0));
    // Opened once, then gone: the header must not be written from values a failed reopen cannot confirm.
    NWaveFile vanished;
    ASSERT_TRUE (vanished.open (wavePath.string(), nullptr, 0));
    vanished.close();

    struct Case
    {
        const char* name;
        NSoundFile& sound;
        int32_t format;
        bool removeSource;
    };
    const std::vector<Case> cases {
        { "format 3", format3, 3, false },
        { "never opened", neverOpened, NSoundFile::format16, false },
        { "source file removed", vanished, NSoundFile::formatFloat, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.removeSource)
            std::filesystem::remove (wavePath);
        uint64_t blockBytes = 1;
        EXPECT_EQ (writeBlock (c.sound, c.format, temp.file ("refused.nse"), blockBytes), nullptr);
        EXPECT_EQ (blockBytes, 0u);
    }
}
