#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A Standard MIDI File (format 0 or 1) as the renderer plays it: the channel messages of all
// tracks merged in time order, the tempo map and the time base.

struct NMidiTimeBase
{
    // Metrical time: ticks per quarter note (the tempo map applies); 0 for SMPTE time.
    uint32_t ticksPerQuarter = 480;
    // SMPTE time: frames per second as stored (24, 25, 29 for 29.97 drop frame, 30) and
    // ticks per frame; the tempo map does not apply.
    uint32_t smpteFramesPerSecond = 0;
    uint32_t ticksPerFrame = 0;
};

struct NMidiFileEvent
{
    uint64_t tick = 0;
    uint8_t status = 0;   // 0x80..0xEF
    uint8_t data1 = 0;
    uint8_t data2 = 0;
};

struct NTempoChange
{
    uint64_t tick = 0;
    uint32_t microsecondsPerQuarter = 500000;
};

struct NMidiFile
{
    int format = 0;
    NMidiTimeBase timeBase;
    // By tick; events of one tick keep track order, then their order within the track.
    std::vector<NMidiFileEvent> events;
    std::vector<NTempoChange> tempos;   // by tick, same order rule
    uint64_t endTick = 0;               // the latest event or end of a track
};

// Any thread; allocates. The file's bytes come from outside: nothing is taken on trust and no
// byte beyond size is read. None, with a one-line reason in error, for anything that is not a
// readable format 0 or 1 file: no header, an unknown format or time base, fewer tracks than
// the header announces, a chunk or an event cut short, a data byte where a status is needed.
// Chunks of unknown kinds are passed over; system exclusive and meta events other than tempo
// and end of track are read past.
std::optional<NMidiFile> readMidiFile (const uint8_t* data, size_t size, std::string& error);
