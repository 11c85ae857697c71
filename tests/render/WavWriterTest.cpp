// The WAV writer read back: by the instrument's own WAV reader where it can (16- and 24-bit
// stereo), and by the tests' reader for float, many channels and the header's fields.
#include "tools/common/NWavWriter.h"

#include "instrument/NWaveFile.h"

#include "RenderTestSupport.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <limits>

using namespace rendertest;

namespace
{
// Values that show rounding, full scale, limiting and the sign.
const std::vector<float> left { 0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.5f, -7.0f, 0.25f + 1.0f / 65536.0f };
const std::vector<float> right { 0.1f, -0.1f, 0.999f, -0.999f, 0.0f, 0.0f, 0.0f, -0.25f };

struct FormatCase
{
    const char* name;
    NSampleFormat format;
    int bits;
    int tag;
    std::vector<float> expectedLeft;
    float tolerance;
};

const float below16 = 32767.0f / 32768.0f;
const float below24 = 8388607.0f / 8388608.0f;

const FormatCase formatCases[] {
    { "int16", NSampleFormat::int16, 16, 1, { 0.0f, 0.5f, -0.5f, below16, -1.0f, below16, -1.0f, 0.25f }, 1.0f / 65536.0f },
    { "int24", NSampleFormat::int24, 24, 1, { 0.0f, 0.5f, -0.5f, below24, -1.0f, below24, -1.0f, 0.25f + 1.0f / 65536.0f }, 0.0f },
    { "float", NSampleFormat::float32, 32, 3, left, 0.0f },
};

class WavWriterFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P (WavWriterFormats, WritesStereoThatReadsBack)
{
    const auto& c = GetParam();
    TempFolder folder;
    const auto path = folder.file ("out.wav");
    NWavWriter writer;
    std::string error;
    const float* channels[] { left.data(), right.data() };
    ASSERT_TRUE (writer.open (path.string(), 2, 48000, c.format, error)) << error;
    // Two writes: the header's sizes must cover both.
    ASSERT_TRUE (writer.write (channels, 3, error)) << error;
    const float* rest[] { left.data() + 3, right.data() + 3 };
    ASSERT_TRUE (writer.write (rest, static_cast<int> (left.size()) - 3, error)) << error;
    ASSERT_TRUE (writer.close (error)) << error;

    const auto wave = readWave (path);
    ASSERT_TRUE (wave.has_value());
    EXPECT_EQ (wave->formatTag, c.tag);
    EXPECT_EQ (wave->bits, c.bits);
    EXPECT_EQ (wave->rate, 48000u);
    ASSERT_EQ (wave->frames(), left.size());
    for (size_t f = 0; f < left.size(); ++f)
    {
        EXPECT_NEAR (wave->samples[0][f], c.expectedLeft[f], c.tolerance) << f;
        EXPECT_NEAR (wave->samples[1][f], std::clamp (right[f], -1.0f, 1.0f), c.format == NSampleFormat::int16 ? 1.0f / 32768.0f : 1.0f / 8388608.0f)
            << f;
    }

    if (c.format == NSampleFormat::float32)
        return;
    NWaveFile reader;   // the engine's own reader takes the integer files as samples
    ASSERT_TRUE (reader.open (path.string(), nullptr, 0));
    EXPECT_EQ (reader.channelCount(), 2);
    EXPECT_EQ (reader.sampleRate(), 48000);
    ASSERT_EQ (reader.frameCount(), left.size());
    std::vector<float> frames (2 * left.size());
    ASSERT_EQ (reader.readFramesFloat (frames.data(), left.size()), left.size());
    for (size_t f = 0; f < left.size(); ++f)
        EXPECT_NEAR (frames[2 * f], wave->samples[0][f], 1e-6f) << f;
}

INSTANTIATE_TEST_SUITE_P (Formats, WavWriterFormats, ::testing::ValuesIn (formatCases), [] (const auto& info) { return std::string (info.param.name); });

TEST (WavWriterChannels, MoreThanTwoChannelsUseTheExtensibleFormatInChannelOrder)
{
    for (const auto format : { NSampleFormat::int24, NSampleFormat::float32 })
    {
        TempFolder folder;
        const auto path = folder.file ("many.wav");
        std::vector<std::vector<float>> data (32, std::vector<float> (5));
        std::vector<const float*> channels;
        for (size_t c = 0; c < data.size(); ++c)
        {
            for (size_t f = 0; f < 5; ++f)
                data[c][f] = static_cast<float> (c) / 64.0f - static_cast<float> (f) / 8.0f;
            channels.push_back (data[c].data());
        }
        NWavWriter writer;
        std::string error;
        ASSERT_TRUE (writer.open (path.string(), 32, 44100, format, error));
        ASSERT_TRUE (writer.write (channels.data(), 5, error));
        ASSERT_TRUE (writer.close (error));

        const auto wave = readWave (path);
        ASSERT_TRUE (wave.has_value());
        EXPECT_EQ (wave->formatTag, 0xFFFE);
        EXPECT_EQ (wave->subFormat, format == NSampleFormat::float32 ? 3 : 1);
        ASSERT_EQ (wave->channels, 32);
        ASSERT_EQ (wave->frames(), 5u);
        for (size_t c = 0; c < 32; ++c)
            for (size_t f = 0; f < 5; ++f)
                EXPECT_NEAR (wave->samples[c][f], data[c][f], 1e-6f) << c << " " << f;
    }
}

// Every byte of small files, one per header layout: plain integer, plain float with its "fact"
// chunk, and the extensible format of more than two channels.
struct BytesCase
{
    const char* name;
    NSampleFormat format;
    uint32_t rate;
    std::vector<std::vector<float>> channels;
    Bytes expected;
};

const float nan = std::numeric_limits<float>::quiet_NaN();

const BytesCase bytesCases[] {
    { "int16Mono", NSampleFormat::int16, 44100,
      { { 0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.5f, nan, 1.5f / 32768.0f, 2.5f / 32768.0f, -1.5f / 32768.0f } },
      { 'R', 'I', 'F', 'F', 0x38, 0, 0, 0, 'W', 'A', 'V', 'E',
        'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 0x01, 0, 2, 0, 16, 0,
        'd', 'a', 't', 'a', 20, 0, 0, 0,
        0x00, 0x00, 0x00, 0x40, 0x00, 0xC0, 0xFF, 0x7F, 0x00, 0x80, 0xFF, 0x7F, 0x00, 0x80, 0x02, 0x00, 0x02, 0x00, 0xFE, 0xFF } },
    { "int24Stereo", NSampleFormat::int24, 48000, { { 0.5f, -1.0f }, { -0.25f, 1.5f / 8388608.0f } },
      { 'R', 'I', 'F', 'F', 0x30, 0, 0, 0, 'W', 'A', 'V', 'E',
        'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0, 0x80, 0xBB, 0, 0, 0x00, 0x65, 0x04, 0, 6, 0, 24, 0,
        'd', 'a', 't', 'a', 12, 0, 0, 0,
        0x00, 0x00, 0x40, 0x00, 0x00, 0xE0, 0x00, 0x00, 0x80, 0x02, 0x00, 0x00 } },
    { "floatMono", NSampleFormat::float32, 22050, { { 0.5f, -2.0f } },
      { 'R', 'I', 'F', 'F', 0x3A, 0, 0, 0, 'W', 'A', 'V', 'E',
        'f', 'm', 't', ' ', 18, 0, 0, 0, 3, 0, 1, 0, 0x22, 0x56, 0, 0, 0x88, 0x58, 0x01, 0, 4, 0, 32, 0, 0, 0,
        'f', 'a', 'c', 't', 4, 0, 0, 0, 2, 0, 0, 0,
        'd', 'a', 't', 'a', 8, 0, 0, 0,
        0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0xC0 } },
    { "int24FourChannels", NSampleFormat::int24, 44100, { { 0.5f }, { -0.5f }, { 0.0f }, { 1.0f } },
      { 'R', 'I', 'F', 'F', 0x48, 0, 0, 0, 'W', 'A', 'V', 'E',
        'f', 'm', 't', ' ', 40, 0, 0, 0, 0xFE, 0xFF, 4, 0, 0x44, 0xAC, 0, 0, 0x30, 0x13, 0x08, 0, 12, 0, 24, 0,
        22, 0, 24, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71,
        'd', 'a', 't', 'a', 12, 0, 0, 0,
        0x00, 0x00, 0x40, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x7F } },
    { "floatThreeChannels", NSampleFormat::float32, 48000, { { 1.0f }, { 0.0f }, { -1.0f } },
      { 'R', 'I', 'F', 'F', 0x54, 0, 0, 0, 'W', 'A', 'V', 'E',
        'f', 'm', 't', ' ', 40, 0, 0, 0, 0xFE, 0xFF, 3, 0, 0x80, 0xBB, 0, 0, 0x00, 0xCA, 0x08, 0, 12, 0, 32, 0,
        22, 0, 32, 0, 0, 0, 0, 0, 0x03, 0, 0, 0, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71,
        'f', 'a', 'c', 't', 4, 0, 0, 0, 1, 0, 0, 0,
        'd', 'a', 't', 'a', 12, 0, 0, 0,
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xBF } },
    // Three data bytes: a pad byte follows, counted in the RIFF size but not in the data's.
    { "int24MonoOddSizePadded", NSampleFormat::int24, 44100, { { 0.5f } },
      { 'R', 'I', 'F', 'F', 0x28, 0, 0, 0, 'W', 'A', 'V', 'E',
        'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0xCC, 0x04, 0x02, 0, 3, 0, 24, 0,
        'd', 'a', 't', 'a', 3, 0, 0, 0,
        0x00, 0x00, 0x40, 0x00 } },
};

class WavWriterBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P (WavWriterBytes, WritesExactlyTheseBytes)
{
    const auto& c = GetParam();
    TempFolder folder;
    const auto path = folder.file ("bytes.wav");
    std::vector<const float*> channels;
    for (const auto& channel : c.channels)
        channels.push_back (channel.data());
    NWavWriter writer;
    std::string error;
    ASSERT_TRUE (writer.open (path.string(), static_cast<int> (channels.size()), c.rate, c.format, error)) << error;
    ASSERT_TRUE (writer.write (channels.data(), static_cast<int> (c.channels[0].size()), error)) << error;
    ASSERT_TRUE (writer.close (error)) << error;
    EXPECT_EQ (readBytes (path), c.expected);
}

INSTANTIATE_TEST_SUITE_P (Layouts, WavWriterBytes, ::testing::ValuesIn (bytesCases), [] (const auto& info) { return std::string (info.param.name); });

TEST (WavWriterErrors, AFileThatCannotBeCreatedIsReported)
{
    TempFolder folder;
    NWavWriter writer;
    std::string error;
    EXPECT_FALSE (writer.open (folder.file ("no/such/folder/out.wav").string(), 2, 44100, NSampleFormat::int16, error));
    EXPECT_NE (error.find ("cannot create"), std::string::npos) << error;
}

TEST (WavWriterErrors, WriteAndCloseAfterAFailedOpenAreReportedNotACrash)
{
    TempFolder folder;
    NWavWriter writer;
    std::string error;
    ASSERT_FALSE (writer.open (folder.file ("no/such/folder/out.wav").string(), 1, 44100, NSampleFormat::int16, error));
    const float sample = 0.5f;
    const float* channels[] { &sample };
    error.clear();
    EXPECT_FALSE (writer.write (channels, 1, error));
    EXPECT_NE (error.find ("no WAV file is open"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE (writer.close (error));
    EXPECT_NE (error.find ("no WAV file is open"), std::string::npos) << error;
}

// The header keeps a frame's size in 16 bits: 65535 bytes at most.
TEST (WavWriterErrors, ChannelCountsNoHeaderCanDescribeAreRefused)
{
    const struct
    {
        int channels;
        NSampleFormat format;
        bool accepted;
    } cases[] { { 0, NSampleFormat::int16, false },       { -2, NSampleFormat::float32, false },
                { 32767, NSampleFormat::int16, true },    { 32768, NSampleFormat::int16, false },
                { 21845, NSampleFormat::int24, true },    { 21846, NSampleFormat::int24, false },
                { 16383, NSampleFormat::float32, true },  { 16384, NSampleFormat::float32, false } };
    TempFolder folder;
    for (const auto& c : cases)
    {
        const auto path = folder.file ("channels.wav");
        NWavWriter writer;
        std::string error;
        EXPECT_EQ (writer.open (path.string(), c.channels, 44100, c.format, error), c.accepted) << c.channels;
        if (! c.accepted)
        {
            EXPECT_NE (error.find ("cannot hold"), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE (writer.close (error)) << error;
        const Bytes bytes = readBytes (path);
        ASSERT_GE (bytes.size(), 36u);
        EXPECT_EQ (le (bytes.data() + 22, 2), static_cast<uint32_t> (c.channels));
        EXPECT_EQ (le (bytes.data() + 32, 2), static_cast<uint32_t> (c.channels * bytesPerSample (c.format)));
    }
}

TEST (WavWriterErrors, AWritePastFourGibibytesIsRefusedAndTheFileStaysWhole)
{
    // The widest frame a header takes, so that few frames reach the limit.
    const int channelCount = 16383;
    const size_t framesToLimit = (std::numeric_limits<uint32_t>::max() - 100) / (4 * channelCount) + 1;
    const std::vector<float> samples (framesToLimit, 0.25f);
    const std::vector<const float*> channels (channelCount, samples.data());
    TempFolder folder;
    const auto path = folder.file ("huge.wav");
    NWavWriter writer;
    std::string error;
    ASSERT_TRUE (writer.open (path.string(), channelCount, 44100, NSampleFormat::float32, error)) << error;
    ASSERT_TRUE (writer.write (channels.data(), 1, error)) << error;
    EXPECT_FALSE (writer.write (channels.data(), static_cast<int> (framesToLimit - 1), error));
    EXPECT_NE (error.find ("4 GiB"), std::string::npos) << error;
    ASSERT_TRUE (writer.close (error)) << error;

    const auto wave = readWave (path);
    ASSERT_TRUE (wave.has_value());
    ASSERT_EQ (wave->frames(), 1u);
    EXPECT_EQ (wave->samples[channelCount - 1][0], 0.25f);
}
} // namespace
