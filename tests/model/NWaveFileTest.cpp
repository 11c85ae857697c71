#include "instrument/NWaveFile.h"

#include "RiffBuilder.h"
#include "SoundReading.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{
class WaveFileTest : public ::testing::Test
{
protected:
    std::string write (const riff::Bytes& bytes)
    {
        const auto path = temp.file ("sound" + std::to_string (written++) + ".wav");
        EXPECT_TRUE (riff::writeFile (path, bytes));
        return path.string();
    }

    TempFolder temp;
    int written = 0;
};

float exp2f (int exponent)
{
    return std::ldexp (1.0f, exponent);
}

// 16-bit mono samples 1000, -1000, 2000 as stored.
riff::Bytes threeSamples()
{
    riff::Bytes bytes;
    for (int16_t v : { 1000, -1000, 2000 })
        riff::appendLE (bytes, static_cast<uint16_t> (v), 2);
    return bytes;
}

// Test pattern: an int16 per value index that the encoder below stores at any width.
int16_t patternValue (uint64_t index, int bytesPerSample)
{
    const auto v = static_cast<int16_t> ((index * 2654435761u) >> 13);
    return bytesPerSample == 1 ? static_cast<int16_t> (v & 0xff00) : v;
}

// Stores the pattern value t as the upper bits of a sample of the given width, so that
// it reads back as exactly t and t / 32768.
riff::Bytes patternSamples (uint64_t values, int bytesPerSample)
{
    riff::Bytes bytes;
    for (uint64_t i = 0; i < values; ++i)
    {
        const uint32_t upper = static_cast<uint32_t> (static_cast<uint16_t> (patternValue (i, bytesPerSample))) << 16;
        if (bytesPerSample == 1)
            bytes.push_back (static_cast<uint8_t> ((upper >> 24) ^ 0x80));
        else
            riff::appendLE (bytes, upper >> (8 * (4 - bytesPerSample)), bytesPerSample);
    }
    return bytes;
}
} // namespace

TEST_F (WaveFileTest, ConvertsEveryBitDepthToBothSampleTypes)
{
    struct Case
    {
        const char* name;
        uint16_t channels;
        uint16_t bits;
        uint32_t rate;
        riff::Bytes samples;
        std::vector<int16_t> as16;
        std::vector<float> asFloat;
    };
    const std::vector<Case> cases {
        { "8-bit mono silence", 1, 8, 44100, { 128 }, { 0 }, { 0.0f } },
        { "8-bit stereo extremes", 2, 8, 22050, { 0, 255 }, { -32768, 32512 }, { -1.0f, 0.9921875f } },
        { "8-bit mono near silence", 1, 8, 44100, { 127, 129 }, { -256, 256 }, { -exp2f (-7), exp2f (-7) } },
        { "16-bit mono", 1, 16, 48000, { 0x00, 0x80, 0xff, 0x7f, 0x01, 0x00, 0xff, 0xff }, { -32768, 32767, 1, -1 },
          { -1.0f, 32767.0f / 32768.0f, exp2f (-15), -exp2f (-15) } },
        { "16-bit stereo", 2, 16, 44100, { 0x00, 0x80, 0x00, 0x40 }, { -32768, 16384 }, { -1.0f, 0.5f } },
        { "24-bit mono", 1, 24, 96000,
          { 0x00, 0x00, 0x80, 0xff, 0xff, 0x7f, 0xff, 0xff, 0xff, 0x00, 0x01, 0x00, 0xff, 0xfe, 0xff },
          { -32768, 32767, 0, 1, -1 },   // truncated toward zero, not floored
          { -1.0f, 1.0f - exp2f (-23), -exp2f (-23), exp2f (-15), -65792.0f * exp2f (-31) } },
        { "24-bit stereo", 2, 24, 44100, { 0x00, 0x00, 0x80, 0x00, 0x00, 0x40 }, { -32768, 16384 }, { -1.0f, 0.5f } },
        { "32-bit mono", 1, 32, 44100,
          { 0x00, 0x00, 0x00, 0x80, 0xff, 0xff, 0xff, 0x7f, 0xff, 0xff, 0xff, 0xff, 0x00, 0x80, 0x00, 0x00,
            0x00, 0x00, 0x01, 0x00, 0x00, 0x80, 0xfe, 0xff },
          { -32768, 32767, 0, 0, 1, -1 },
          { -1.0f, 1.0f, -exp2f (-31), exp2f (-16), exp2f (-15), -1.5f * exp2f (-15) } },
        { "32-bit stereo", 2, 32, 44100, { 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x40 }, { -32768, 16384 }, { -1.0f, 0.5f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NWaveFile sound;
        ASSERT_TRUE (sound.open (write (riff::wave (c.channels, c.bits, c.samples, c.rate)), nullptr, 0));
        const uint64_t frames = c.as16.size() / c.channels;
        EXPECT_EQ (sound.channelCount(), c.channels);
        EXPECT_EQ (sound.bytesPerSample(), c.bits / 8);
        EXPECT_EQ (sound.sampleRate(), static_cast<int32_t> (c.rate));
        EXPECT_EQ (sound.frameCount(), frames);
        EXPECT_EQ (readFramesAt<int16_t> (sound, 0, frames), c.as16);
        EXPECT_EQ (readFramesAt<float> (sound, 0, frames), c.asFloat);
    }
}

TEST_F (WaveFileTest, SamplerChunkGivesRootKeyAndTheFirstLoopThatFitsTheChunk)
{
    struct Case
    {
        const char* name;
        riff::Chunk sampler;
        bool hasRootKey;
        int8_t rootKey;
        bool hasLoop;
        uint64_t loopStart;
        uint64_t loopEnd;
    };
    riff::Chunk shortSampler = riff::sampler (60, {});
    shortSampler.body.resize (35);
    const std::vector<Case> cases {
        { "no loops", riff::sampler (60, {}), true, 60, false, 0, 0 },
        { "one loop", riff::sampler (48, { { 1000, 5000 } }), true, 48, true, 1000, 5000 },
        { "two loops use the first", riff::sampler (72, { { 100, 200 }, { 300, 400 } }), true, 72, true, 100, 200 },
        { "unity note low byte", riff::sampler (0x13c, {}), true, 60, false, 0, 0 },
        { "count beyond the records", riff::sampler (60, { { 10, 20 } }, 5), true, 60, true, 10, 20 },
        { "count without records", riff::sampler (60, {}, 1), true, 60, false, 0, 0 },
        { "chunk too short", shortSampler, false, 0, false, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NWaveFile sound;
        // Bytes after the chunk that a reader ignoring its size would take for a loop record.
        const riff::Chunk filler { "LIST", riff::Bytes (40, 0x01), {}, true };
        ASSERT_TRUE (sound.open (write (riff::file ({ riff::format (1, 16), riff::data (threeSamples()), c.sampler, filler })), nullptr, 0));
        EXPECT_EQ (sound.hasRootKey(), c.hasRootKey);
        EXPECT_EQ (sound.soundRootKey(), c.rootKey);
        EXPECT_EQ (sound.hasLoop(), c.hasLoop);
        EXPECT_EQ (sound.soundLoopStart(), c.loopStart);
        EXPECT_EQ (sound.soundLoopEnd(), c.loopEnd);
        EXPECT_EQ (sound.frameCount(), 3u);
    }
}

TEST_F (WaveFileTest, FindsTheDataWhateverChunksSurroundIt)
{
    const std::vector<int16_t> all { 1000, -1000, 2000 };
    const riff::Chunk list { "LIST", { 'I', 'N', 'F', 'O', 'x' }, {}, true };
    riff::Chunk unpaddedList = list;
    unpaddedList.padded = false;
    riff::Chunk inst { "inst", { 60, 0, 0, 0, 127, 1, 127 }, {}, true };
    riff::Chunk extendedFormat { "fmt ", riff::formatBody (1, 16), {}, true };
    riff::appendLE (extendedFormat.body, 0, 2);   // cbSize of an 18-byte format
    riff::Chunk oddData = riff::data (threeSamples());
    oddData.body.push_back (0x55);                // half a frame at the end
    const riff::Chunk zeroBlockFormat { "fmt ", riff::formatBody (1, 16, 44100, 1, 0), {}, true };
    const riff::Chunk overlongData { "data", threeSamples(), 1000, true };
    const riff::Chunk hugeData { "data", threeSamples(), 0xffffffffu, true };
    const riff::Chunk wrappingSize { "junk", {}, 0xfffffff8u, true };

    struct Case
    {
        const char* name;
        riff::Bytes bytes;
        int32_t channels;
        std::vector<int16_t> values;
    };
    const auto threeSampleFile = [&] (std::vector<riff::Chunk> before) {
        before.push_back (riff::data (threeSamples()));
        return riff::file (before);
    };
    const std::vector<Case> cases {
        { "plain", threeSampleFile ({ riff::format (1, 16) }), 1, all },
        { "inst of size 7", threeSampleFile ({ riff::format (1, 16), inst }), 1, all },
        { "odd LIST with pad byte", threeSampleFile ({ riff::format (1, 16), list }), 1, all },
        { "odd LIST without pad byte", threeSampleFile ({ riff::format (1, 16), unpaddedList }), 1, all },
        { "cue points", threeSampleFile ({ riff::format (1, 16), riff::cue (2) }), 1, all },
        { "junk and an 18-byte format", threeSampleFile ({ list, extendedFormat }), 1, all },
        { "zero block size repaired", threeSampleFile ({ zeroBlockFormat }), 1, all },
        { "chunks after the data", riff::file ({ riff::format (1, 16), riff::data (threeSamples()), riff::sampler (60, {}), list }), 1, all },
        { "half a frame at the end", riff::file ({ riff::format (1, 16), oddData }), 1, all },
        { "data size past the end of file", riff::file ({ riff::format (1, 16), overlongData }), 1, all },
        { "data size 0xffffffff", riff::file ({ riff::format (1, 16), hugeData }), 1, all },
        { "chunk size that would wrap a 32-bit offset", riff::file ({ riff::format (1, 16), riff::data (threeSamples()), wrappingSize }), 1, all },
        { "RIFF size 4: no chunks", riff::file ({ riff::format (1, 16), riff::data (threeSamples()) }, 4), 2, {} },
        { "RIFF size ends before the data", riff::file ({ riff::format (1, 16), riff::data (threeSamples()) }, 28), 1, {} },
        { "neither format nor data", riff::file ({ list }), 2, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NWaveFile sound;
        ASSERT_TRUE (sound.open (write (c.bytes), nullptr, 0));
        EXPECT_EQ (sound.channelCount(), c.channels);
        EXPECT_EQ (sound.sampleRate(), 44100);
        EXPECT_EQ (sound.frameCount(), c.values.size() / static_cast<size_t> (c.channels));
        EXPECT_EQ (sound.byteSize(), static_cast<uint64_t> (c.bytes[4] | c.bytes[5] << 8 | c.bytes[6] << 16 | c.bytes[7] << 24));
        EXPECT_EQ (readFramesAt<int16_t> (sound, 0, 100), c.values);
    }
}

TEST_F (WaveFileTest, RefusesFilesItCannotPlay)
{
    const auto withFormat = [] (riff::Bytes format) {
        return riff::file ({ { "fmt ", std::move (format), {}, true }, riff::data (threeSamples()) });
    };
    riff::Bytes truncated = riff::wave (1, 16, threeSamples());
    truncated.resize (11);
    riff::Bytes shortFormat = riff::formatBody (1, 16);
    shortFormat.resize (14);

    struct Case
    {
        const char* name;
        riff::Bytes bytes;
    };
    const std::vector<Case> cases {
        { "not RIFF", riff::file ({ riff::format (1, 16), riff::data (threeSamples()) }, {}, "RIFX") },
        { "not WAVE", riff::file ({ riff::format (1, 16), riff::data (threeSamples()) }, {}, "RIFF", "AVI ") },
        { "float format tag 3", withFormat (riff::formatBody (1, 32, 44100, 3)) },
        { "extensible format tag", withFormat (riff::formatBody (1, 16, 44100, 0xfffe)) },
        { "3 channels", withFormat (riff::formatBody (3, 16)) },
        { "0 channels", withFormat (riff::formatBody (0, 16)) },
        { "block size too small for the frame", withFormat (riff::formatBody (2, 16, 44100, 1, 3)) },
        { "block size larger than the frame", withFormat (riff::formatBody (2, 16, 44100, 1, 8)) },
        { "0 bits per sample", withFormat (riff::formatBody (1, 0, 44100, 1, 2)) },
        { "40 bits per sample", withFormat (riff::formatBody (1, 40)) },
        { "sample rate 0", withFormat (riff::formatBody (1, 16, 0)) },
        { "sample rate beyond int32", withFormat (riff::formatBody (1, 16, 0x80000000u)) },
        { "format chunk of 14 bytes", withFormat (shortFormat) },
        { "data before format", riff::file ({ riff::data (threeSamples()), riff::format (1, 16) }) },
        { "header cut short", truncated },
        { "empty file", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NWaveFile sound;
        EXPECT_FALSE (sound.open (write (c.bytes), nullptr, 0));
        EXPECT_FALSE (sound.isOpen());
        int16_t value = 7;
        EXPECT_EQ (sound.readFrames16 (&value, 1), 0u);
        EXPECT_EQ (value, 7);
    }
}

TEST_F (WaveFileTest, OpenFailsForAPathThatDoesNotExistButKeepsThePath)
{
    const std::string missing = temp.file ("missing.wav").string();
    NWaveFile sound;
    EXPECT_FALSE (sound.open (missing, nullptr, 0));
    EXPECT_FALSE (sound.isOpen());
    EXPECT_EQ (sound.path(), missing);
    EXPECT_FALSE (sound.open ("", nullptr, 0));
}

TEST_F (WaveFileTest, LargeReadIsSplitThroughTheConversionAreaAndReturnsTheFullCount)
{
    struct Case
    {
        uint16_t channels;
        uint16_t bits;
    };
    for (const auto& c : std::vector<Case> { { 1, 8 }, { 1, 16 }, { 2, 24 }, { 2, 32 } })
    {
        const int bytes = c.bits / 8;
        const uint64_t blockSize = c.channels * static_cast<uint64_t> (bytes);
        const uint64_t frames = 2 * (NWaveFile::conversionBufferBytes / blockSize) + 123;
        const uint64_t values = frames * c.channels;
        SCOPED_TRACE (std::to_string (c.bits) + " bits, channels " + std::to_string (c.channels));

        NWaveFile sound;
        ASSERT_TRUE (sound.open (write (riff::wave (c.channels, c.bits, patternSamples (values, bytes))), nullptr, 0));
        ASSERT_EQ (sound.frameCount(), frames);

        // One value more than the read may fill, to catch an overrun.
        std::vector<int16_t> as16 (values + 1, 0x1234);
        std::vector<float> asFloat (values + 1, 9.0f);
        EXPECT_EQ (sound.readFrames16 (as16.data(), frames), frames);
        sound.seekFrame (0);
        EXPECT_EQ (sound.readFramesFloat (asFloat.data(), frames), frames);

        for (uint64_t i = 0; i < values; ++i)
        {
            ASSERT_EQ (as16[i], patternValue (i, bytes)) << "value " << i;
            ASSERT_EQ (asFloat[i], patternValue (i, bytes) / 32768.0f) << "value " << i;
        }
        EXPECT_EQ (as16[values], 0x1234);
        EXPECT_EQ (asFloat[values], 9.0f);
    }
}

namespace
{
// 10 stereo frames; frame f holds 100 f and -100 f.
template <typename Sample>
void checkReadsStopAtTheEndOfTheData (NSoundFile& sound, Sample untouched, Sample scale)
{
    const auto expected = [scale] (int value) { return static_cast<Sample> (static_cast<Sample> (value) / scale); };
    std::vector<Sample> destination (20, untouched);
    sound.seekFrame (7);
    ASSERT_EQ (readInto (sound, destination.data(), 10), 3u);
    for (size_t frame = 7; frame < 10; ++frame)
    {
        EXPECT_EQ (destination[2 * (frame - 7)], expected (100 * static_cast<int> (frame)));
        EXPECT_EQ (destination[2 * (frame - 7) + 1], expected (-100 * static_cast<int> (frame)));
    }
    for (size_t i = 6; i < destination.size(); ++i)
        EXPECT_EQ (destination[i], untouched) << "value " << i << " beyond the frames delivered";

    EXPECT_EQ (readInto (sound, destination.data(), 1), 0u);
    sound.seekFrame (100);
    EXPECT_EQ (readInto (sound, destination.data(), 1), 0u);
    EXPECT_EQ (readFramesAt<Sample> (sound, 2, 1), (std::vector<Sample> { expected (200), expected (-200) }));
}
} // namespace

TEST_F (WaveFileTest, ReadsPastTheEndDeliverWhatExistsAndLeaveTheRestUntouched)
{
    riff::Bytes samples;
    for (int frame = 0; frame < 10; ++frame)
    {
        riff::appendLE (samples, static_cast<uint16_t> (100 * frame), 2);
        riff::appendLE (samples, static_cast<uint16_t> (-100 * frame), 2);
    }
    // A chunk after the data must not be read as samples.
    const riff::Chunk trailing { "LIST", riff::Bytes (64, 0x11), {}, true };
    NWaveFile sound;
    ASSERT_TRUE (sound.open (write (riff::file ({ riff::format (2, 16), riff::data (samples), trailing })), nullptr, 0));
    ASSERT_EQ (sound.frameCount(), 10u);
    checkReadsStopAtTheEndOfTheData<int16_t> (sound, 0x7777, 1);
    checkReadsStopAtTheEndOfTheData<float> (sound, 3.0f, 32768.0f);
}

TEST_F (WaveFileTest, ClosedFileDeliversNothingAndReopenReadsAgain)
{
    const std::string path = write (riff::file ({ riff::format (1, 16), riff::sampler (64, { { 1, 2 } }), riff::data (threeSamples()) }));
    NWaveFile sound;
    ASSERT_TRUE (sound.open (path, nullptr, 0));
    sound.close();
    EXPECT_FALSE (sound.isOpen());
    int16_t value16 = 5;
    float valueFloat = 5.0f;
    sound.seekFrame (0);
    EXPECT_EQ (sound.readFrames16 (&value16, 1), 0u);
    EXPECT_EQ (sound.readFramesFloat (&valueFloat, 1), 0u);
    EXPECT_EQ (value16, 5);
    // The header stays known while closed.
    EXPECT_EQ (sound.frameCount(), 3u);
    EXPECT_EQ (sound.channelCount(), 1);
    EXPECT_EQ (sound.soundLoopEnd(), 2u);

    sound.reopen();
    ASSERT_TRUE (sound.isOpen());
    EXPECT_EQ (readFramesAt<int16_t> (sound, 1, 1), std::vector<int16_t> { -1000 });
    sound.reopen();   // already open: the read position stays
    EXPECT_EQ (sound.readFrames16 (&value16, 1), 1u);
    EXPECT_EQ (value16, 2000);
    sound.close();
    sound.close();

    std::filesystem::remove (path);
    sound.reopen();
    EXPECT_FALSE (sound.isOpen());
    EXPECT_EQ (sound.readFrames16 (&value16, 1), 0u);
}

// Reopening takes the header read before only while the file is the same one, unchanged:
// a file rewritten with other chunks (data elsewhere, other frames) or put in its place is
// read anew.
TEST_F (WaveFileTest, ReopenReadsTheHeaderAgainWhenTheFileChanged)
{
    const std::string path = write (riff::file ({ riff::format (1, 16), riff::data (threeSamples()) }));
    NWaveFile sound;
    ASSERT_TRUE (sound.open (path, nullptr, 0));
    sound.close();
    sound.reopen();
    EXPECT_EQ (readFramesAt<int16_t> (sound, 0, 3), (std::vector<int16_t> { 1000, -1000, 2000 }));

    // Each change moves the data and changes the frames, so a header kept from before
    // would read the wrong frames.
    struct Change
    {
        const char* name;
        bool replaceFile;   // a new file renamed over the old one, else the old one rewritten
        bool samplerFirst;  // the sampler chunk before the data, else after it
        std::vector<int16_t> frames;
        uint64_t loopEnd;
    };
    const Change changes[] = {
        { "rewritten", false, true, { 7, 8, 9, 10, 11 }, 3 },
        { "replaced", true, false, { 20, 21, 22, 23 }, 2 },
    };
    for (const Change& change : changes)
    {
        SCOPED_TRACE (change.name);
        sound.close();
        riff::Bytes samples;
        for (int16_t v : change.frames)
            riff::appendLE (samples, static_cast<uint16_t> (v), 2);
        const riff::Chunk sampler = riff::sampler (61, { { 1, static_cast<uint32_t> (change.loopEnd) } });
        const riff::Bytes other = change.samplerFirst ? riff::file ({ riff::format (1, 16), sampler, riff::data (samples) })
                                                      : riff::file ({ riff::format (1, 16), riff::data (samples), sampler });
        if (change.replaceFile)
        {
            const auto replacement = temp.file ("replacement.wav");
            ASSERT_TRUE (riff::writeFile (replacement, other));
            std::filesystem::rename (replacement, path);
        }
        else
        {
            ASSERT_TRUE (riff::writeFile (path, other));
        }
        sound.reopen();
        ASSERT_TRUE (sound.isOpen());
        EXPECT_EQ (sound.frameCount(), change.frames.size());
        EXPECT_EQ (sound.soundLoopEnd(), change.loopEnd);
        EXPECT_EQ (readFramesAt<int16_t> (sound, 0, change.frames.size()), change.frames);
    }
}

TEST_F (WaveFileTest, FileNameIsThePartAfterTheLastSeparator)
{
    struct Case
    {
        std::string path;
        std::string name;
    };
    const std::vector<Case> cases {
        { "C:\\Samples\\Piano\\A4.wav", "A4.wav" },
        { "/samples/piano/A4.wav", "A4.wav" },
        { "Samples/Low\\C1.wav", "C1.wav" },
        { "Samples\\Low/C1.wav", "C1.wav" },
        { "plain.wav", "plain.wav" },
        { "folder/", "" },
        { "", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        NWaveFile sound;
        sound.open (c.path, nullptr, 0);
        EXPECT_EQ (sound.fileName(), c.name);
    }
}

TEST_F (WaveFileTest, ReadingThreadsDoNotShareAConversionArea)
{
    // Two files whose 24-bit samples differ everywhere, read at the same time.
    const uint64_t frames = 3 * (NWaveFile::conversionBufferBytes / 3);
    const std::string paths[2] { write (riff::wave (1, 24, patternSamples (frames, 3))),
                                 write (riff::wave (1, 24, riff::Bytes (frames * 3, 0))) };
    bool correct[2] { true, true };
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back ([&, r] {
            NWaveFile sound;
            std::vector<int16_t> values (frames);
            for (int pass = 0; pass < 20 && correct[r]; ++pass)
            {
                if (! sound.open (paths[r], nullptr, 0) || sound.readFrames16 (values.data(), frames) != frames)
                    correct[r] = false;
                for (uint64_t i = 0; i < frames && correct[r]; ++i)
                    correct[r] = values[i] == (r == 0 ? patternValue (i, 3) : 0);
            }
        });
    for (auto& reader : readers)
        reader.join();
    EXPECT_TRUE (correct[0]);
    EXPECT_TRUE (correct[1]);
}
