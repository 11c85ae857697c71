// MIDI files come from anywhere: whatever their bytes, the reader reads none beyond them, a
// file it takes is placed on frames in order, and the events and tempos it read, written
// into a file again, read back the same.
#include "tools/render/NMidiFile.h"
#include "tools/render/NMidiFileWriter.h"
#include "tools/render/NSongTiming.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
bool sameEvents (const NMidiFile& a, const NMidiFile& b)
{
    if (a.events.size() != b.events.size() || a.tempos.size() != b.tempos.size())
        return false;
    for (size_t i = 0; i < a.events.size(); ++i)
        if (a.events[i].tick != b.events[i].tick || a.events[i].status != b.events[i].status || a.events[i].data1 != b.events[i].data1
            || a.events[i].data2 != b.events[i].data2)
            return false;
    for (size_t i = 0; i < a.tempos.size(); ++i)
        if (a.tempos[i].tick != b.tempos[i].tick || a.tempos[i].microsecondsPerQuarter != b.tempos[i].microsecondsPerQuarter)
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    std::string error;
    const auto file = readMidiFile (data, size, error);
    if (! file)
        return 0;

    for (const uint32_t rate : { 8000u, 44100u })
        if (const auto song = placeSong (*file, rate, error))
        {
            uint64_t previous = 0;
            for (const auto& event : song->events)
            {
                if (event.frame < previous || event.frame > song->endFrame)
                    __builtin_trap();
                previous = event.frame;
            }
        }

    // A delta time holds at most 28 bits; within that every file round-trips.
    if (file->endTick > 0x0FFFFFFF || file->timeBase.ticksPerQuarter == 0)
        return 0;
    NMidiTrack track;
    for (const auto& tempo : file->tempos)
        track.push_back (tempoEvent (static_cast<uint32_t> (tempo.tick), tempo.microsecondsPerQuarter));
    for (const auto& e : file->events)
    {
        NMidiTrackEvent event { static_cast<uint32_t> (e.tick), { e.status, e.data1 } };
        if ((e.status & 0xF0) != 0xC0 && (e.status & 0xF0) != 0xD0)
            event.bytes.push_back (e.data2);
        track.push_back (event);
    }
    const auto bytes = midiFileBytes (0, static_cast<uint16_t> (file->timeBase.ticksPerQuarter), { track });
    const auto again = readMidiFile (bytes.data(), bytes.size(), error);
    if (! again || ! sameEvents (*file, *again))
        __builtin_trap();
    return 0;
}
