// The Standard MIDI File reader on files built byte by byte: formats 0 and 1, running status,
// merging of tracks, what is passed over, and damaged files refused with a reason.
#include "tools/render/NMidiFile.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using namespace rendertest;

namespace
{
struct Event
{
    uint64_t tick;
    uint8_t status, data1, data2;
    bool operator== (const Event&) const = default;
};

std::vector<Event> eventsOf (const NMidiFile& file)
{
    std::vector<Event> events;
    for (const auto& e : file.events)
        events.push_back ({ e.tick, e.status, e.data1, e.data2 });
    return events;
}

void PrintTo (const Event& e, std::ostream* os)
{
    *os << "{" << e.tick << ", " << std::hex << int { e.status } << ", " << std::dec << int { e.data1 } << ", " << int { e.data2 } << "}";
}

struct ReadCase
{
    const char* name;
    Bytes file;
    std::vector<Event> events;
    std::vector<NTempoChange> tempos;
    uint64_t endTick;
};

const Bytes tempo120 { 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20 };

const ReadCase readCases[] {
    { "format0_notes_and_a_two_byte_delta",
      midiHeader (0, 1, 96) + track (Bytes { 0x00, 0x90, 60, 100, 0x81, 0x00, 0x80, 60, 0 } + endOfTrack),
      { { 0, 0x90, 60, 100 }, { 128, 0x80, 60, 0 } }, {}, 128 },
    { "running_status_also_after_a_one_data_byte_message",
      midiHeader (0, 1, 96) + track (Bytes { 0x00, 0x91, 60, 100, 0x10, 62, 90, 0x10, 60, 0, 0x00, 0xC2, 5, 0x05, 7 } + endOfTrack),
      { { 0, 0x91, 60, 100 }, { 16, 0x91, 62, 90 }, { 32, 0x91, 60, 0 }, { 32, 0xC2, 5, 0 }, { 37, 0xC2, 7, 0 } }, {}, 37 },
    { "format1_tempo_map_on_track_0_and_tracks_merged_by_time_then_track",
      midiHeader (1, 3, 480)
          + track (tempo120 + Bytes { 0x83, 0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90 } + endOfTrack)
          + track (Bytes { 0x83, 0x60, 0x90, 64, 80, 0x00, 0xFF, 0x2F, 0x00 })
          + track (Bytes { 0x10, 0xB0, 64, 127, 0x83, 0x50, 0x90, 67, 70 } + endOfTrack),
      { { 16, 0xB0, 64, 127 }, { 480, 0x90, 64, 80 }, { 480, 0x90, 67, 70 } },
      { { 0, 500000 }, { 480, 250000 } }, 480 },
    { "sysex_text_meta_and_unknown_chunks_are_passed_over",
      midiHeader (0, 1, 96) + chunk ("XFIH", Bytes { 1, 2, 3 })
          + track (Bytes { 0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7, 0x00, 0xFF, 0x03, 0x02, 'h', 'i', 0x08, 0xE0, 0x00, 0x40 } + endOfTrack),
      { { 8, 0xE0, 0, 64 } }, {}, 8 },
    { "a_track_without_its_end_event_ends_with_its_chunk",
      midiHeader (0, 1, 96) + track (Bytes { 0x00, 0x90, 60, 100 }), { { 0, 0x90, 60, 100 } }, {}, 0 },
    { "a_longer_header_and_trailing_bytes_after_the_last_track",
      Bytes { 'M', 'T', 'h', 'd' } + be32 (8) + Bytes { 0, 0, 0, 1, 0, 96, 0xAA, 0xBB }
          + track (Bytes { 0x00, 0x90, 60, 100 } + endOfTrack) + Bytes { 'j', 'u', 'n', 'k' },
      { { 0, 0x90, 60, 100 } }, {}, 0 },
};

class MidiFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P (MidiFileRead, ReadsTheEventsTemposAndEnd)
{
    const auto& c = GetParam();
    std::string error;
    const auto file = readMidiFile (c.file.data(), c.file.size(), error);
    ASSERT_TRUE (file.has_value()) << error;
    EXPECT_EQ (eventsOf (*file), c.events);
    ASSERT_EQ (file->tempos.size(), c.tempos.size());
    for (size_t i = 0; i < c.tempos.size(); ++i)
    {
        EXPECT_EQ (file->tempos[i].tick, c.tempos[i].tick);
        EXPECT_EQ (file->tempos[i].microsecondsPerQuarter, c.tempos[i].microsecondsPerQuarter);
    }
    EXPECT_EQ (file->endTick, c.endTick);
}

INSTANTIATE_TEST_SUITE_P (Cases, MidiFileRead, ::testing::ValuesIn (readCases), [] (const auto& info) { return std::string (info.param.name); });

struct RefusedCase
{
    const char* name;
    Bytes file;
    const char* reason;   // part of the message
};

const Bytes oneNote = track (Bytes { 0x00, 0x90, 60, 100 } + endOfTrack);

const RefusedCase refusedCases[] {
    { "empty", {}, "not a Standard MIDI File" },
    { "a_wave_file", Bytes { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0 }, "not a Standard MIDI File" },
    { "header_cut_short", Bytes { 'M', 'T', 'h', 'd' } + be32 (6) + Bytes { 0, 0, 0, 1 }, "not a Standard MIDI File" },
    { "header_size_beyond_the_file", Bytes { 'M', 'T', 'h', 'd' } + be32 (600) + Bytes { 0, 0, 0, 1, 0, 96 }, "header" },
    { "format_2", midiHeader (2, 1, 96) + oneNote, "format 2 is not supported" },
    { "division_0", midiHeader (0, 1, 0) + oneNote, "time division" },
    { "smpte_rate_of_23", midiHeader (0, 1, 0xE904) + oneNote, "time division" },
    { "format_0_with_two_tracks", midiHeader (0, 2, 96) + oneNote + oneNote, "2 tracks" },
    { "fewer_tracks_than_announced", midiHeader (1, 3, 96) + oneNote + oneNote, "3 tracks announced, 2 found" },
    { "track_chunk_cut_short", midiHeader (0, 1, 96) + Bytes { 'M', 'T', 'r', 'k' } + be32 (100) + Bytes { 0x00, 0x90, 60 },
      "past the end" },
    { "note_cut_short_at_the_track_end", midiHeader (0, 1, 96) + track (Bytes { 0x00, 0x90, 60 }), "cut short" },
    { "data_byte_without_a_status", midiHeader (0, 1, 96) + track (Bytes { 0x00, 60, 100 } + endOfTrack), "status" },
    { "running_status_after_sysex", midiHeader (0, 1, 96) + track (Bytes { 0x00, 0x90, 60, 100, 0x00, 0xF0, 0x01, 0xF7, 0x00, 62, 100 }),
      "status" },
    { "status_byte_inside_a_message", midiHeader (0, 1, 96) + track (Bytes { 0x00, 0x90, 60, 0x80, 60, 0 }), "cut short" },
    { "delta_time_of_five_bytes", midiHeader (0, 1, 96) + track (Bytes { 0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 100 }), "time" },
    { "meta_longer_than_its_track", midiHeader (0, 1, 96) + track (Bytes { 0x00, 0xFF, 0x01, 0x20, 'a' }), "cut short" },
    { "system_realtime_byte", midiHeader (0, 1, 96) + track (Bytes { 0x00, 0xF8 } + endOfTrack), "system message" },
};

class MidiFileRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P (MidiFileRefused, WithItsReason)
{
    const auto& c = GetParam();
    std::string error;
    EXPECT_FALSE (readMidiFile (c.file.data(), c.file.size(), error).has_value());
    EXPECT_NE (error.find (c.reason), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P (Cases, MidiFileRefused, ::testing::ValuesIn (refusedCases), [] (const auto& info) { return std::string (info.param.name); });

// Every prefix of a good file is read or refused without reading past its end (the sanitizer
// builds check the reads).
TEST (MidiFileTruncation, EveryPrefixOfAFileIsReadOrRefused)
{
    const Bytes file = readCases[2].file;
    for (size_t size = 0; size < file.size(); ++size)
    {
        const Bytes prefix (file.begin(), file.begin() + static_cast<long> (size));
        std::string error;
        if (! readMidiFile (prefix.data(), prefix.size(), error))
            EXPECT_FALSE (error.empty()) << size;
    }
}
} // namespace
