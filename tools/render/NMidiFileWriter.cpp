#include "tools/render/NMidiFileWriter.h"

#include <algorithm>

namespace
{
void putBE (std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back (static_cast<uint8_t> (value >> (8 * i)));
}

void putQuantity (std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t groups[5];
    int count = 0;
    do
    {
        groups[count++] = value & 0x7F;
        value >>= 7;
    } while (value != 0);
    while (count > 0)
    {
        --count;
        out.push_back (static_cast<uint8_t> (groups[count] | (count > 0 ? 0x80 : 0)));
    }
}
} // namespace

NMidiTrackEvent metaEvent (uint32_t tick, uint8_t type, const std::vector<uint8_t>& data)
{
    NMidiTrackEvent event { tick, { 0xFF, type } };
    putQuantity (event.bytes, static_cast<uint32_t> (data.size()));
    event.bytes.insert (event.bytes.end(), data.begin(), data.end());
    return event;
}

NMidiTrackEvent tempoEvent (uint32_t tick, uint32_t microsecondsPerQuarter)
{
    return metaEvent (tick, 0x51, { static_cast<uint8_t> (microsecondsPerQuarter >> 16), static_cast<uint8_t> (microsecondsPerQuarter >> 8),
                                    static_cast<uint8_t> (microsecondsPerQuarter) });
}

std::vector<uint8_t> midiFileBytes (int format, uint16_t ticksPerQuarter, const std::vector<NMidiTrack>& tracks)
{
    std::vector<uint8_t> file { 'M', 'T', 'h', 'd' };
    putBE (file, 6, 4);
    putBE (file, static_cast<uint32_t> (format), 2);
    putBE (file, static_cast<uint32_t> (tracks.size()), 2);
    putBE (file, ticksPerQuarter, 2);

    for (NMidiTrack track : tracks)
    {
        std::stable_sort (track.begin(), track.end(), [] (const auto& a, const auto& b) { return a.tick < b.tick; });
        track.push_back (metaEvent (track.empty() ? 0 : track.back().tick, 0x2F, {}));
        std::vector<uint8_t> body;
        uint32_t tick = 0;
        for (const auto& event : track)
        {
            putQuantity (body, event.tick - tick);
            tick = event.tick;
            body.insert (body.end(), event.bytes.begin(), event.bytes.end());
        }
        file.insert (file.end(), { 'M', 'T', 'r', 'k' });
        putBE (file, static_cast<uint32_t> (body.size()), 4);
        file.insert (file.end(), body.begin(), body.end());
    }
    return file;
}
