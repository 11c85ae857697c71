#pragma once

#include "tools/render/NRenderLoop.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

// The wall clock a paced render reads and sleeps on: steady, so a change of the system
// time does not shift the deadlines.
struct NPacingClock
{
    using TimePoint = std::chrono::steady_clock::time_point;

    std::function<TimePoint()> now = [] { return std::chrono::steady_clock::now(); };
    std::function<void (TimePoint)> sleepUntil = [] (TimePoint when) { std::this_thread::sleep_until (when); };
};

// Another target's blocks rendered at the pace of an audio device, as a host's audio
// callback renders them: the device asks for a block each time a block's worth of frames
// has played at the sample rate, and a block must be done by the time the next one is
// asked for. After a block the render sleeps until then. A block done later is counted
// late and, as a device resumes after a dropout, the blocks after it are timed from when it
// was done: one slow block counts once, a render slower than real time counts every block.
// One thread, the render thread; renderBlock sleeps.
class NPacedTarget final : public NRenderTarget
{
public:
    // paced must outlive this target.
    NPacedTarget (NRenderTarget& paced, uint32_t sampleRate, NPacingClock wallClock = {});

    int channelCount() const override { return target.channelCount(); }
    // The first block starts the device's clock.
    void renderBlock (const std::vector<NBlockEvent>& events, float* const* outputs, int frames) override;
    std::optional<uint64_t> streamUnderruns() const override { return target.streamUnderruns(); }
    std::optional<uint64_t> voicesStolen() const override { return target.voicesStolen(); }

    // The blocks done after their deadline.
    uint64_t lateBlocks() const { return late; }

private:
    NRenderTarget& target;
    uint64_t rate;
    NPacingClock clock;
    bool started = false;
    NPacingClock::TimePoint anchor {};   // when the device asked for the first block since a dropout
    uint64_t framesSinceAnchor = 0;
    uint64_t late = 0;
};
