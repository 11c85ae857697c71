#include "tools/render/NSongTiming.h"

namespace
{
// Time kept as a whole number of units, units per second fixed: for metrical time the unit is
// a microsecond divided by ticks per quarter, for SMPTE time a tick (or a 1001st of one at
// 29.97 frames per second). Overflow leaves the clock invalid.
class TickClock
{
public:
    explicit TickClock (const NMidiFile& file) : tempos (file.tempos)
    {
        const auto& base = file.timeBase;
        if (base.ticksPerQuarter > 0)
        {
            unitsPerSecond = uint64_t { base.ticksPerQuarter } * 1000000u;
            return;
        }
        metrical = false;
        const bool dropFrame = base.smpteFramesPerSecond == 29;
        unitsPerTick = dropFrame ? 1001 : 1;
        unitsPerSecond = uint64_t { dropFrame ? 30000u : base.smpteFramesPerSecond } * base.ticksPerFrame;
    }

    // Ticks must not decrease from one call to the next.
    bool unitsAt (uint64_t tick, uint64_t& units)
    {
        if (! metrical)
            return ! __builtin_mul_overflow (tick, unitsPerTick, &units);
        while (next < tempos.size() && tempos[next].tick <= tick)
        {
            uint64_t segment = 0;
            if (__builtin_mul_overflow (tempos[next].tick - segmentTick, uint64_t { tempo }, &segment)
                || __builtin_add_overflow (segmentUnits, segment, &segmentUnits))
                return false;
            segmentTick = tempos[next].tick;
            tempo = tempos[next].microsecondsPerQuarter;
            ++next;
        }
        uint64_t extra = 0;
        return ! __builtin_mul_overflow (tick - segmentTick, uint64_t { tempo }, &extra)
               && ! __builtin_add_overflow (segmentUnits, extra, &units);
    }

    uint64_t perSecond() const { return unitsPerSecond; }

private:
    const std::vector<NTempoChange>& tempos;
    bool metrical = true;
    uint64_t unitsPerSecond = 1;
    uint64_t unitsPerTick = 1;
    size_t next = 0;
    uint64_t segmentTick = 0;
    uint64_t segmentUnits = 0;
    uint32_t tempo = 500000;
};

// ceil (units x rate / unitsPerSecond) without overflow for any song shorter than the limit.
uint64_t framesOf (uint64_t units, uint64_t perSecond, uint32_t sampleRate)
{
    const uint64_t seconds = units / perSecond;
    const uint64_t remainder = units % perSecond;
    return seconds * sampleRate + (remainder * sampleRate + perSecond - 1) / perSecond;
}
} // namespace

std::optional<NSong> placeSong (const NMidiFile& file, uint32_t sampleRate, std::string& error)
{
    TickClock clock (file);
    const uint64_t limitUnits = longestSongSeconds * clock.perSecond();
    const auto frameAt = [&] (uint64_t tick, uint64_t& frame) {
        uint64_t units = 0;
        if (! clock.unitsAt (tick, units) || units > limitUnits)
        {
            error = "the song is longer than " + std::to_string (longestSongSeconds / 3600) + " hours";
            return false;
        }
        frame = framesOf (units, clock.perSecond(), sampleRate);
        return true;
    };

    NSong song;
    song.events.reserve (file.events.size());
    for (const auto& event : file.events)
    {
        uint64_t frame = 0;
        if (! frameAt (event.tick, frame))
            return std::nullopt;
        song.events.push_back ({ frame, event.status, event.data1, event.data2 });
    }
    if (! frameAt (file.endTick, song.endFrame))
        return std::nullopt;
    return song;
}
