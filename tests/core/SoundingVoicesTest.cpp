#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

using namespace voicetest;

namespace
{
constexpr int voiceCount = 130;   // three words of the engine's set of sounding voices
constexpr float dc = 0.0625f;

// The first samples of an engine with only the voice at index sounding a short constant,
// started directly on the voice as the voice tests do.
std::vector<Signal> renderVoiceAt (int index, int samples)
{
    VoiceRig rig (voiceCount);
    NZone& zone = rig.addZone (constant (40000, dc));
    EXPECT_TRUE (rig.voice (index).start (&zone, 60, 127, 0));
    return renderChannels (rig.engine, 2, samples);
}
}

// Voices are found through one bit per voice in 64-bit words: every word's first and last
// voice must be mixed like voice 0.
TEST (SoundingVoices, EveryVoiceIndexIsMixed)
{
    const auto reference = renderVoiceAt (0, 64);
    ASSERT_NE (reference[0][10], 0.0f);
    for (const int index : { 1, 63, 64, 127, 128, 129 })
    {
        SCOPED_TRACE (index);
        EXPECT_EQ (renderVoiceAt (index, 64), reference);
    }
}

// The render forgets a voice once it is idle; a new start must bring it back.
TEST (SoundingVoices, VoiceRestartedAfterItEndedSoundsAgain)
{
    VoiceRig rig (voiceCount);
    NZone& zone = rig.addZone (constant (100, dc));
    NVoice& voice = rig.voice (65);
    ASSERT_TRUE (voice.start (&zone, 60, 127, 0));
    const auto first = renderChannels (rig.engine, 2, 300);
    ASSERT_FALSE (voice.isActive());
    ASSERT_NE (first[0][10], 0.0f);

    ASSERT_TRUE (voice.start (&zone, 60, 127, 0));
    EXPECT_EQ (renderChannels (rig.engine, 2, 300), first);
}
