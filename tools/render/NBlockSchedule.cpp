#include "tools/render/NBlockSchedule.h"

void NBlockSchedule::eventsOfBlock (uint64_t blockStart, uint32_t frames, std::vector<NBlockEvent>& out)
{
    out.clear();
    const uint64_t blockEnd = blockStart + frames;
    for (; next < events.size() && events[next].frame < blockEnd; ++next)
    {
        const auto& e = events[next];
        // An event before the block (never, for blocks asked in order) plays at its start.
        const uint64_t offset = e.frame > blockStart ? e.frame - blockStart : 0;
        out.push_back ({ static_cast<uint32_t> (offset), e.status, e.data1, e.data2 });
    }
}
