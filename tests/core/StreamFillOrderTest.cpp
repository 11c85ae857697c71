// When a disk voice reaches the next fill it asked for: the stream service makes the
// fills of the voices that reach theirs soonest first. A second of stream buffer keeps the
// foreseen times far apart compared with the time the test itself takes between steps.

// GCC 12 at -O3 reports an overflow in the RIFF builder's inlined vector inserts in this
// file that cannot happen (its stringop-overflow false positive); the builder is checked
// by its own tests.
#pragma GCC diagnostic ignored "-Wstringop-overflow"

#include "StreamRig.h"

#include <gtest/gtest.h>

using namespace streamtest;
using zonetest::countingWave;

namespace
{
constexpr int32_t halfFrames = 44100;
constexpr int64_t secondInNanoseconds = 1'000'000'000;
constexpr uint32_t soundFrames = 6000;   // shorter than a buffer: the preload holds all of it

// A second of stream buffer and four voices.
struct FillOrderRig : StreamRig
{
    FillOrderRig() : StreamRig (true, halfFrames, 4) { addSound (countingWave (2, soundFrames, {}, 100)); }
};
} // namespace

TEST (StreamFillOrder, AVoiceWithNothingAskedHasNoFillDue)
{
    FillOrderRig rig;
    EXPECT_EQ (rig.diskVoice (0).nextFillDue(), NDSVoice::noFillDue);
}

TEST (StreamFillOrder, EachFillMadeMovesTheDueTimeOnByWhatAFillPlays)
{
    FillOrderRig rig;
    rig.post (0x90, 60);
    rig.renderBlock (1, false);
    const int64_t first = rig.diskVoice (0).nextFillDue();
    ASSERT_NE (first, NDSVoice::noFillDue);

    ASSERT_TRUE (rig.diskVoice (0).serviceNextFill());
    // At the zone's own pitch a fill plays a second of the engine's rate.
    EXPECT_NEAR (static_cast<double> (rig.diskVoice (0).nextFillDue() - first), static_cast<double> (secondInNanoseconds), 1e7);

    ASSERT_TRUE (rig.diskVoice (0).serviceNextFill());
    EXPECT_EQ (rig.diskVoice (0).nextFillDue(), NDSVoice::noFillDue);
}

TEST (StreamFillOrder, AVoicePitchedAnOctaveUpIsDueBeforeOneStartedEarlier)
{
    FillOrderRig rig;
    rig.post (0x90, 60);
    rig.renderBlock (1, false);
    rig.post (0x90, 72);
    rig.renderBlock (1, false);
    // Both play their preloads: the higher one ends it in half a second, the other in one.
    EXPECT_LT (rig.diskVoice (1).nextFillDue(), rig.diskVoice (0).nextFillDue());
    EXPECT_GT (rig.diskVoice (1).nextFillDue(), rig.diskVoice (0).nextFillDue() - secondInNanoseconds);
}
