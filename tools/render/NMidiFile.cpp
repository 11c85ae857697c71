#include "tools/render/NMidiFile.h"

#include "tools/render/NTimedEvent.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint8_t metaEvent = 0xFF;
constexpr uint8_t metaEndOfTrack = 0x2F;
constexpr uint8_t metaTempo = 0x51;

uint32_t readBE (const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

// One track chunk's bytes, read forwards; every read checks the end.
class TrackReader
{
public:
    TrackReader (const uint8_t* begin, size_t size) : data (begin), length (size) {}

    bool atEnd() const { return position >= length; }

    bool byte (uint8_t& value)
    {
        if (atEnd())
            return false;
        value = data[position++];
        return true;
    }

    // A variable-length quantity: at most four bytes, seven bits each.
    bool quantity (uint32_t& value)
    {
        value = 0;
        for (int i = 0; i < 4; ++i)
        {
            uint8_t b = 0;
            if (! byte (b))
                return false;
            value = (value << 7) | (b & 0x7F);
            if ((b & 0x80) == 0)
                return true;
        }
        return false;
    }

    bool skip (size_t count, const uint8_t** skipped = nullptr)
    {
        if (count > length - position)
            return false;
        if (skipped != nullptr)
            *skipped = data + position;
        position += count;
        return true;
    }

private:
    const uint8_t* data;
    size_t length;
    size_t position = 0;
};

struct TrackContents
{
    std::vector<NMidiFileEvent> events;
    std::vector<NTempoChange> tempos;
    uint64_t endTick = 0;
};

// False with error set when the track is damaged.
bool readTrack (TrackReader reader, TrackContents& track, std::string& error)
{
    uint64_t tick = 0;
    uint8_t runningStatus = 0;
    while (! reader.atEnd())
    {
        uint32_t delta = 0;
        uint8_t first = 0;
        if (! reader.quantity (delta) || ! reader.byte (first))
        {
            error = "an event's time is cut short or longer than four bytes";
            return false;
        }
        tick += delta;
        track.endTick = tick;

        uint8_t status = first;
        const bool running = (first & 0x80) == 0;
        if (running)
        {
            if (runningStatus == 0)
            {
                error = "a data byte stands where a status byte is needed";
                return false;
            }
            status = runningStatus;
        }

        if (status < 0xF0)
        {
            uint8_t data[2] = {};
            const int count = channelMessageDataBytes (status);
            int index = 0;
            if (running)
                data[index++] = first;
            for (; index < count; ++index)
                if (! reader.byte (data[index]) || (data[index] & 0x80) != 0)
                {
                    error = "a channel message is cut short";
                    return false;
                }
            runningStatus = status;
            track.events.push_back ({ tick, status, data[0], data[1] });
            continue;
        }

        runningStatus = 0;
        uint8_t metaType = 0;
        if (status == metaEvent && ! reader.byte (metaType))
        {
            error = "a meta event is cut short";
            return false;
        }
        if (status != metaEvent && status != 0xF0 && status != 0xF7)
        {
            error = "a system message that a file cannot hold";
            return false;
        }
        uint32_t size = 0;
        const uint8_t* body = nullptr;
        if (! reader.quantity (size) || ! reader.skip (size, &body))
        {
            error = "a system exclusive or meta event is cut short";
            return false;
        }
        if (status != metaEvent)
            continue;
        if (metaType == metaEndOfTrack)
            return true;
        if (metaType == metaTempo && size >= 3)
            track.tempos.push_back ({ tick, readBE (body, 3) });
    }
    return true;   // a track without its end event ends with its chunk
}

bool readTimeBase (uint16_t division, NMidiTimeBase& timeBase)
{
    if ((division & 0x8000) == 0)
    {
        timeBase.ticksPerQuarter = division;
        return division != 0;
    }
    const int framesPerSecond = -static_cast<int8_t> (division >> 8);
    timeBase.ticksPerQuarter = 0;
    timeBase.smpteFramesPerSecond = static_cast<uint32_t> (framesPerSecond);
    timeBase.ticksPerFrame = division & 0xFF;
    const bool knownRate = framesPerSecond == 24 || framesPerSecond == 25 || framesPerSecond == 29 || framesPerSecond == 30;
    return knownRate && timeBase.ticksPerFrame != 0;
}
} // namespace

std::optional<NMidiFile> readMidiFile (const uint8_t* data, size_t size, std::string& error)
{
    constexpr size_t chunkHeader = 8;
    if (size < chunkHeader + 6 || std::memcmp (data, "MThd", 4) != 0)
    {
        error = "not a Standard MIDI File (no MThd header)";
        return std::nullopt;
    }
    const uint32_t headerSize = readBE (data + 4, 4);
    if (headerSize < 6 || headerSize > size - chunkHeader)
    {
        error = "damaged MIDI file: the header chunk is cut short";
        return std::nullopt;
    }

    NMidiFile file;
    file.format = static_cast<int> (readBE (data + 8, 2));
    const uint32_t trackCount = readBE (data + 10, 2);
    if (file.format > 1)
    {
        error = "MIDI file format " + std::to_string (file.format) + " is not supported (only formats 0 and 1)";
        return std::nullopt;
    }
    if (! readTimeBase (static_cast<uint16_t> (readBE (data + 12, 2)), file.timeBase))
    {
        error = "damaged MIDI file: unknown time division";
        return std::nullopt;
    }
    if (trackCount == 0 || (file.format == 0 && trackCount != 1))
    {
        error = "damaged MIDI file: format " + std::to_string (file.format) + " with " + std::to_string (trackCount) + " tracks";
        return std::nullopt;
    }

    size_t position = chunkHeader + headerSize;
    uint32_t tracksRead = 0;
    while (tracksRead < trackCount)
    {
        if (size - position < chunkHeader)
        {
            error = "damaged MIDI file: " + std::to_string (trackCount) + " tracks announced, " + std::to_string (tracksRead) + " found";
            return std::nullopt;
        }
        const uint8_t* chunk = data + position;
        const uint32_t chunkSize = readBE (chunk + 4, 4);
        if (chunkSize > size - position - chunkHeader)
        {
            error = "damaged MIDI file: a chunk runs past the end of the file";
            return std::nullopt;
        }
        position += chunkHeader + chunkSize;
        if (std::memcmp (chunk, "MTrk", 4) != 0)
            continue;

        TrackContents track;
        std::string reason;
        if (! readTrack (TrackReader (chunk + chunkHeader, chunkSize), track, reason))
        {
            error = "damaged MIDI file: track " + std::to_string (tracksRead + 1) + ": " + reason;
            return std::nullopt;
        }
        file.events.insert (file.events.end(), track.events.begin(), track.events.end());
        file.tempos.insert (file.tempos.end(), track.tempos.begin(), track.tempos.end());
        file.endTick = std::max (file.endTick, track.endTick);
        ++tracksRead;
    }

    // Tracks were appended in order, so a stable sort keeps track order within a tick.
    std::stable_sort (file.events.begin(), file.events.end(), [] (const auto& a, const auto& b) { return a.tick < b.tick; });
    std::stable_sort (file.tempos.begin(), file.tempos.end(), [] (const auto& a, const auto& b) { return a.tick < b.tick; });
    return file;
}
