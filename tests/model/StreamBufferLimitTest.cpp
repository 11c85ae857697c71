#include "instrument/NInstrumentSettings.h"

#include <gtest/gtest.h>

// A crafted instrument file asks for the most voices with the longest stream buffers;
// the halves of all voices must stay within the memory cap, and the voices and the zones'
// preloads must agree on the length they get.
TEST (StreamBufferLimit, LengthShrinksSoThatAllVoicesFitTheCap)
{
    const struct
    {
        int32_t voices;
        int32_t frames;
        int32_t sixteenBit;
        int32_t expected;
    } cases[] = {
        { 32, 44100, 1, 44100 },     // the defaults are far below the cap
        { 32, 441000, 1, 441000 },
        { 1, 441000, 0, 441000 },
        { 256, 441000, 0, 32768 },   // 128 MiB / (256 voices x 2 halves x 2 channels x 4 bytes)
        { 256, 441000, 1, 65536 },
        { 512, 441000, 0, 16384 },   // the most voices
        { 512, 44100, 1, 32768 },
        { 5000, 441000, 0, 16384 },  // more than the most counts as the most
        { 0, 441000, 0, 262144 },    // an unusable voice count counts as its default, 32
        { 256, 64, 0, 64 },
        { 256, 63, 0, 32768 },       // an unusable length falls back to 44100, then is limited
    };
    for (const auto& c : cases)
    {
        NInstrumentSettings settings {};
        settings.voiceCount = c.voices;
        settings.streamBufferFrames = c.frames;
        settings.sixteenBitSamples = c.sixteenBit;
        const int32_t frames = usableStreamBufferFrames (settings);
        EXPECT_EQ (frames, c.expected) << c.voices << " voices, " << c.frames << " frames, sixteenBit " << c.sixteenBit;
        const int64_t bytes = int64_t { usableVoiceCount (settings) } * 2 * 2 * (c.sixteenBit != 0 ? 2 : 4) * frames;
        EXPECT_LE (bytes, maximumStreamBufferBytes);
    }
}
