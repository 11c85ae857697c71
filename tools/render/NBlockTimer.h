#pragma once

#include "tools/render/NRenderLoop.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Another target's blocks, each one's render timed on the steady clock around the target's
// renderBlock alone. The times go into an array sized before the render, so timing a block
// allocates nothing and does not disturb what it measures. One thread, the render thread.
class NBlockTimer final : public NRenderTarget
{
public:
    // timed must outlive this target. Room for capacity blocks; blocks beyond it are
    // rendered and counted but not timed.
    NBlockTimer (NRenderTarget& timed, size_t capacity);

    int channelCount() const override { return target.channelCount(); }
    void renderBlock (const std::vector<NBlockEvent>& events, float* const* outputs, int frames) override;
    std::optional<uint64_t> streamUnderruns() const override { return target.streamUnderruns(); }
    std::optional<uint64_t> voicesStolen() const override { return target.voicesStolen(); }

    // The render time of each timed block in nanoseconds, in order, and all the blocks.
    std::span<const int64_t> nanoseconds() const { return { times.data(), timed }; }
    uint64_t blocks() const { return rendered; }

private:
    NRenderTarget& target;
    std::vector<int64_t> times;
    size_t timed = 0;
    uint64_t rendered = 0;
};

// How block render times spread, as fractions of the block period: nearest-rank percentiles.
struct NBlockTimeSummary
{
    size_t blocks = 0;
    double median = 0.0;
    double percentile99 = 0.0;
    double percentile999 = 0.0;
    double maximum = 0.0;
};

// Any thread; allocates (sorts a copy). All zero for no blocks.
NBlockTimeSummary summarizeBlockTimes (std::span<const int64_t> nanoseconds, double periodNanoseconds);
