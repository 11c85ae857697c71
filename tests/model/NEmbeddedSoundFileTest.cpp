#include "instrument/NEmbeddedSoundFile.h"
#include "instrument/NWaveFile.h"
#include "platform/NFile.h"

#include "RiffBuilder.h"
#include "SoundReading.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
riff::Bytes embeddedHeader (int32_t format, int32_t rate, int32_t channels, int64_t frames)
{
    riff::Bytes bytes;
    riff::appendLE (bytes, static_cast<uint32_t> (format), 4);
    riff::appendLE (bytes, static_cast<uint32_t> (rate), 4);
    riff::appendLE (bytes, static_cast<uint32_t> (channels), 4);
    riff::appendLE (bytes, 0xdeadbeef, 4);   // padding: any content
    riff::appendLE (bytes, static_cast<uint64_t> (frames), 8);
    return bytes;
}

template <typename Sample>
riff::Bytes embeddedBlock (int32_t rate, int32_t channels, const std::vector<Sample>& values)
{
    riff::Bytes bytes = embeddedHeader (static_cast<int32_t> (sizeof (Sample)), rate, channels,
                                        static_cast<int64_t> (values.size() / static_cast<size_t> (channels)));
    const auto* raw = reinterpret_cast<const uint8_t*> (values.data());
    bytes.insert (bytes.end(), raw, raw + values.size() * sizeof (Sample));
    return bytes;
}

class EmbeddedSoundFileTest : public ::testing::Test
{
protected:
    // Writes the bytes after a prefix of odd length, as blocks sit inside instrument files,
    // and opens the result as file; returns the position of the bytes. Call it before
    // file.get() is evaluated.
    uint64_t store (const riff::Bytes& bytes, const riff::Bytes& after = {})
    {
        riff::Bytes contents (37, 0xaa);
        contents.insert (contents.end(), bytes.begin(), bytes.end());
        contents.insert (contents.end(), after.begin(), after.end());
        const auto path = temp.file ("instrument" + std::to_string (stored++) + ".nse");
        EXPECT_TRUE (riff::writeFile (path, contents));
        file = openFileUtf8 (path.string());
        EXPECT_NE (file, nullptr);
        return 37;
    }

    TempFolder temp;
    int stored = 0;
    NFile file;
};
} // namespace

TEST_F (EmbeddedSoundFileTest, Delivers16BitDataOnlyAsInt16)
{
    const std::vector<int16_t> values { 1, -1, 300, -300, 32767, -32768 };
    const uint64_t position = store (embeddedBlock (48000, 2, values));
    NEmbeddedSoundFile sound;
    ASSERT_TRUE (sound.open ("ignored.wav", file.get(), position));
    EXPECT_EQ (sound.sampleRate(), 48000);
    EXPECT_EQ (sound.channelCount(), 2);
    EXPECT_EQ (sound.frameCount(), 3u);
    EXPECT_EQ (sound.bytesPerSample(), 2);
    EXPECT_EQ (sound.byteSize(), 24u + 3 * 2 * 2);
    EXPECT_EQ (sound.path(), "");
    EXPECT_EQ (sound.fileName(), "");
    EXPECT_FALSE (sound.hasRootKey() || sound.hasLoop());
    EXPECT_EQ (readFramesAt<int16_t> (sound, 0, 3), values);

    float untouched[2] { 7.0f, 7.0f };
    sound.seekFrame (0);
    EXPECT_EQ (sound.readFramesFloat (untouched, 1), 0u);
    EXPECT_EQ (untouched[0], 7.0f);
}

TEST_F (EmbeddedSoundFileTest, DeliversFloatDataOnlyAsFloat)
{
    const std::vector<float> values { 0.5f, -0.25f, 1.0f };
    const uint64_t position = store (embeddedBlock (22050, 1, values));
    NEmbeddedSoundFile sound;
    ASSERT_TRUE (sound.open ("", file.get(), position));
    EXPECT_EQ (sound.sampleRate(), 22050);
    EXPECT_EQ (sound.channelCount(), 1);
    EXPECT_EQ (sound.bytesPerSample(), 4);
    EXPECT_EQ (sound.byteSize(), 24u + 3 * 4);
    EXPECT_EQ (readFramesAt<float> (sound, 0, 3), values);

    int16_t untouched = 7;
    sound.seekFrame (0);
    EXPECT_EQ (sound.readFrames16 (&untouched, 1), 0u);
    EXPECT_EQ (untouched, 7);
}

TEST_F (EmbeddedSoundFileTest, SoundsSharingOneFileSeekAndStopAtTheirOwnEnd)
{
    const riff::Bytes first = embeddedBlock<int16_t> (44100, 1, { 10, 11, 12, 13, 14 });
    const riff::Bytes second = embeddedBlock<int16_t> (44100, 2, { 20, -20, 21, -21 });
    const uint64_t position = store (first, second);
    NEmbeddedSoundFile a, b;
    ASSERT_TRUE (a.open ("", file.get(), position));
    ASSERT_TRUE (b.open ("", file.get(), position + first.size()));

    // The read stops at the end of the first block instead of running into the second.
    EXPECT_EQ (readFramesAt<int16_t> (a, 3, 10), (std::vector<int16_t> { 13, 14 }));
    EXPECT_EQ (readFramesAt<int16_t> (b, 1, 1), (std::vector<int16_t> { 21, -21 }));
    EXPECT_EQ (readFramesAt<int16_t> (a, 0, 2), (std::vector<int16_t> { 10, 11 }));
    EXPECT_EQ (readFramesAt<int16_t> (b, 0, 5), (std::vector<int16_t> { 20, -20, 21, -21 }));
    EXPECT_TRUE (readFramesAt<int16_t> (a, 5, 1).empty());
    EXPECT_TRUE (readFramesAt<int16_t> (a, 1000, 1).empty());

    // close and reopen leave the shared file to its owner.
    a.close();
    a.reopen();
    EXPECT_TRUE (a.isOpen());
    EXPECT_EQ (readFramesAt<int16_t> (a, 4, 1), (std::vector<int16_t> { 14 }));
}

TEST_F (EmbeddedSoundFileTest, RefusesHeadersItCannotRead)
{
    const riff::Bytes twoFrames (8, 0);   // two stereo int16 frames or one stereo float frame
    struct Case
    {
        const char* name;
        riff::Bytes bytes;
        bool opens;
    };
    const auto block = [&] (int32_t format, int32_t rate, int32_t channels, int64_t frames) {
        riff::Bytes bytes = embeddedHeader (format, rate, channels, frames);
        bytes.insert (bytes.end(), twoFrames.begin(), twoFrames.end());
        return bytes;
    };
    riff::Bytes cutHeader = embeddedHeader (2, 44100, 1, 0);
    cutHeader.resize (23);
    const std::vector<Case> cases {
        { "format 2, frames ending at the end of file", block (2, 44100, 2, 2), true },
        { "format 4, frames ending at the end of file", block (4, 44100, 2, 1), true },
        { "no frames", block (2, 44100, 1, 0), true },
        { "format 3", block (3, 44100, 1, 1), false },
        { "format 0", block (0, 44100, 1, 1), false },
        { "0 channels", block (2, 44100, 0, 1), false },
        { "3 channels", block (2, 44100, 3, 1), false },
        { "sample rate 0", block (2, 0, 1, 1), false },
        { "negative sample rate", block (2, -44100, 1, 1), false },
        { "negative frame count", block (2, 44100, 1, -1), false },
        { "frame count one past the end of file", block (2, 44100, 2, 3), false },
        { "frame count that wraps 64 bits", block (4, 44100, 2, int64_t { 1 } << 61), false },
        { "header cut short", cutHeader, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const uint64_t position = store (c.bytes);
        NEmbeddedSoundFile sound;
        EXPECT_EQ (sound.open ("", file.get(), position), c.opens);
        EXPECT_EQ (sound.isOpen(), c.opens);
    }

    NEmbeddedSoundFile sound;
    EXPECT_FALSE (sound.open ("", nullptr, 0));
    EXPECT_FALSE (sound.open ("", file.get(), 1u << 20));
}

TEST_F (EmbeddedSoundFileTest, SeekAddressesFramesBeyondFourGigabytes)
{
    // A sparse file with a stereo 16-bit block of 4 GiB + 8 bytes; only the last two frames
    // hold data. A 32-bit frame offset would wrap to the start of the block.
    const uint64_t frames = (uint64_t { 1 } << 30) + 2;
    const auto path = temp.file ("large.nse");
    std::FILE* out = std::fopen (path.c_str(), "wb");
    ASSERT_NE (out, nullptr);
    const riff::Bytes header = embeddedHeader (2, 44100, 2, static_cast<int64_t> (frames));
    const int16_t lastFrames[4] { 0x1234, -0x1234, 0x2345, -0x2345 };
    const bool written = std::fwrite (header.data(), 1, header.size(), out) == header.size()
                      && fseeko (out, static_cast<off_t> (24 + (frames - 2) * 4), SEEK_SET) == 0
                      && std::fwrite (lastFrames, sizeof (lastFrames), 1, out) == 1;
    ASSERT_EQ (std::fclose (out), 0);
    ASSERT_TRUE (written);

    file = openFileUtf8 (path.string());
    NEmbeddedSoundFile sound;
    ASSERT_TRUE (sound.open ("", file.get(), 0));
    EXPECT_EQ (sound.frameCount(), frames);
    EXPECT_EQ (sound.byteSize(), 24 + frames * 4);
    EXPECT_EQ (readFramesAt<int16_t> (sound, frames - 2, 5), (std::vector<int16_t> { 0x1234, -0x1234, 0x2345, -0x2345 }));
    EXPECT_EQ (readFramesAt<int16_t> (sound, 0, 1), (std::vector<int16_t> { 0, 0 }));
}
