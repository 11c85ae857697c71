/*
 * Checks which samples a render call may write and which events it consumes when outputs are
 * unusual: one channel, null pointers, no channels, empty or negative blocks, a busy engine.
 * Buffers start filled with a canary, so zeros prove a clear and an intact canary past the block
 * proves no overrun. Where a controller event is posted, reading it back shows whether the call
 * ran it.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr float canary = 7.0f;
constexpr int guard = 16;

// A channel buffer with guard samples after the block that render must leave alone.
struct GuardedChannel
{
    // Inside the initializers samples is the parameter, so values can be built before the member
    // is set. With 0 samples, data() still points at 16 guard floats that catch a stray write.
    explicit GuardedChannel (int samples) : values (static_cast<size_t> (samples + guard), canary), samples (samples) {}

    bool blockIsSilent() const { return std::all_of (values.begin(), values.begin() + samples, [] (float v) { return v == 0.0f; }); }
    bool blockUntouched() const { return std::all_of (values.begin(), values.begin() + samples, [] (float v) { return v == canary; }); }
    bool guardUntouched() const { return std::all_of (values.begin() + samples, values.end(), [] (float v) { return v == canary; }); }

    std::vector<float> values;
    int samples;
};

void postMarker (NInstrument& engine)
{
    engine.postEvent (0xB0, 0, 20, 1, 0);
}
}

TEST (RenderBounds, OneChannelIsClearedAndEventsStillRun)
{
    NInstrument engine;
    GuardedChannel channel (32);
    float* outputs[] = { channel.values.data() };
    postMarker (engine);
    engine.render (outputs, 1, 32);
    EXPECT_TRUE (channel.blockIsSilent());
    EXPECT_TRUE (channel.guardUntouched());
    EXPECT_EQ (engine.controllerValue (20), 1);
}

TEST (RenderBounds, NullChannelPointersAreSkipped)
{
    NInstrument engine;
    GuardedChannel left (32);
    float* outputs[] = { left.values.data(), nullptr };
    engine.render (outputs, 2, 32);
    EXPECT_TRUE (left.blockIsSilent());
    EXPECT_TRUE (left.guardUntouched());

    postMarker (engine);
    // With no channels nothing can be written, yet the event must still run.
    engine.render (nullptr, 0, 32);
    EXPECT_EQ (engine.controllerValue (20), 1);
}

TEST (RenderBounds, EmptyOrNegativeBlockWritesNothingAndKeepsEvents)
{
    NInstrument engine;
    GuardedChannel left (0), right (0);
    float* outputs[] = { left.values.data(), right.values.data() };
    postMarker (engine);
    for (int samples : { 0, -5 })
    {
        engine.render (outputs, 2, samples);
        EXPECT_TRUE (left.guardUntouched());
        EXPECT_TRUE (right.guardUntouched());
    }
    // Two renders have passed without running the event; the one-sample block below then runs it.
    EXPECT_EQ (engine.controllerValue (20), 0);

    renderBlock (engine, 1);
    EXPECT_EQ (engine.controllerValue (20), 1);
}

TEST (RenderBounds, BusyEngineClearsItsOutputsOnly)
{
    NInstrument engine;
    GuardedChannel left (8), right (8);
    float* outputs[] = { left.values.data(), right.values.data() };
    engine.setBusy (true);
    engine.render (outputs, 2, 8);
    EXPECT_TRUE (left.blockIsSilent() && right.blockIsSilent());
    EXPECT_TRUE (left.guardUntouched() && right.guardUntouched());
}
