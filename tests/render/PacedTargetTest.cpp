// The paced render on a clock the test moves: each block sleeps until the device asks for
// the next one, without drift; a late block is counted and the blocks after it are timed
// from it; what the paced target renders and reports is its inner target's.
#include "tools/render/NPacedTarget.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using Time = NPacingClock::TimePoint;

// A clock that only moves when the inner target renders (by a scripted time per block) or
// when the render sleeps.
struct FakeTime
{
    Time now {};
    std::vector<Time> sleptUntil;

    NPacingClock clock()
    {
        return { [this] { return now; }, [this] (Time when) {
                    sleptUntil.push_back (when);
                    now = std::max (now, when);
                } };
    }
};

class ScriptedTarget final : public NRenderTarget
{
public:
    ScriptedTarget (FakeTime& fakeTime, std::vector<std::chrono::nanoseconds> renderTimes) : time (fakeTime), script (std::move (renderTimes)) {}

    int channelCount() const override { return 2; }
    void renderBlock (const std::vector<NBlockEvent>&, float* const* outputs, int frames) override
    {
        time.now += script[rendered % script.size()];
        for (int f = 0; f < frames; ++f)
            outputs[0][f] = outputs[1][f] = static_cast<float> (rendered);
        ++rendered;
    }
    std::optional<uint64_t> streamUnderruns() const override { return 7; }

    size_t rendered = 0;

private:
    FakeTime& time;
    std::vector<std::chrono::nanoseconds> script;
};

struct PacedRun
{
    std::vector<std::chrono::nanoseconds> sleepsFromStart;
    uint64_t late = 0;
};

// Renders blocks of frames at rate, starting the clock at 1 s so the device's start is no zero.
PacedRun pace (const std::vector<std::chrono::nanoseconds>& renderTimes, size_t blocks, int frames, uint32_t rate)
{
    FakeTime time;
    const Time start = Time {} + 1s;
    time.now = start;
    ScriptedTarget inner (time, renderTimes);
    NPacedTarget paced (inner, rate, time.clock());
    std::vector<float> left (static_cast<size_t> (frames)), right (static_cast<size_t> (frames));
    float* outputs[] { left.data(), right.data() };
    for (size_t b = 0; b < blocks; ++b)
        paced.renderBlock ({}, outputs, frames);
    PacedRun run { {}, paced.lateBlocks() };
    for (const Time t : time.sleptUntil)
        run.sleepsFromStart.push_back (t - start);
    return run;
}

TEST (PacedTarget, SleepsUntilEachBlockIsAskedForAndCountsLateBlocksOnce)
{
    // Blocks of 10 ms (100 frames at 10000 Hz).
    struct Case
    {
        const char* name;
        std::vector<std::chrono::nanoseconds> renderTimes;
        std::vector<std::chrono::nanoseconds> sleeps;
        uint64_t late;
    };
    const Case cases[] {
        { "on time", { 2ms }, { 10ms, 20ms, 30ms, 40ms }, 0 },
        { "done exactly at the deadline", { 10ms }, { 10ms, 20ms, 30ms, 40ms }, 0 },
        // Done at 25 ms, 5 ms late: the next block is due at 35 ms, not at 30 ms.
        { "one slow block", { 2ms, 15ms, 9ms, 2ms }, { 10ms, 35ms, 45ms }, 1 },
        { "slower than real time", { 11ms }, {}, 4 },
    };
    for (const auto& c : cases)
    {
        const PacedRun run = pace (c.renderTimes, 4, 100, 10000);
        EXPECT_EQ (run.sleepsFromStart, c.sleeps) << c.name;
        EXPECT_EQ (run.late, c.late) << c.name;
    }
}

TEST (PacedTarget, DeadlinesDoNotDriftWhenABlockLastsNoWholeNanosecond)
{
    // 441 blocks of 512 frames at 44100 Hz last exactly 5.12 s; each lasts 11609977.3 ns.
    const PacedRun run = pace ({ 1ms }, 441, 512, 44100);
    ASSERT_EQ (run.sleepsFromStart.size(), 441u);
    EXPECT_EQ (run.sleepsFromStart.front(), 11609977ns);
    EXPECT_EQ (run.sleepsFromStart.back(), 5120ms);
    EXPECT_EQ (run.late, 0u);
}

TEST (PacedTarget, RendersAndReportsWhatItsInnerTargetDoes)
{
    FakeTime time;
    ScriptedTarget inner (time, { 1ms });
    NPacedTarget paced (inner, 44100, time.clock());
    std::vector<float> left (64), right (64);
    float* outputs[] { left.data(), right.data() };
    paced.renderBlock ({}, outputs, 64);
    paced.renderBlock ({}, outputs, 64);
    EXPECT_EQ (inner.rendered, 2u);
    EXPECT_EQ (left[63], 1.0f);
    EXPECT_EQ (paced.channelCount(), 2);
    EXPECT_EQ (paced.streamUnderruns(), std::optional<uint64_t> (7));
}
} // namespace
