#include "tools/render/NPacedTarget.h"

NPacedTarget::NPacedTarget (NRenderTarget& paced, uint32_t sampleRate, NPacingClock wallClock)
    : target (paced), rate (sampleRate), clock (std::move (wallClock))
{
}

void NPacedTarget::renderBlock (const std::vector<NBlockEvent>& events, float* const* outputs, int frames)
{
    if (! started)
    {
        anchor = clock.now();
        started = true;
    }
    target.renderBlock (events, outputs, frames);

    // From the frames since the anchor, not by adding up block lengths: a block of 512
    // frames at 44100 Hz lasts no whole number of nanoseconds, and the rounding would drift.
    framesSinceAnchor += static_cast<uint64_t> (frames);
    const auto deadline = anchor + std::chrono::nanoseconds (framesSinceAnchor * 1'000'000'000u / rate);
    const auto done = clock.now();
    if (done > deadline)
    {
        ++late;
        anchor = done;
        framesSinceAnchor = 0;
        return;
    }
    clock.sleepUntil (deadline);
}
