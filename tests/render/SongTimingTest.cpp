// Events placed on frames: the tempo map, SMPTE time and the limit on a song's length.
#include "tools/render/NSongTiming.h"

#include <gtest/gtest.h>

namespace
{
NMidiFile metrical (uint32_t ticksPerQuarter, std::vector<NTempoChange> tempos, std::vector<uint64_t> ticks)
{
    NMidiFile file;
    file.timeBase.ticksPerQuarter = ticksPerQuarter;
    file.tempos = std::move (tempos);
    for (uint64_t tick : ticks)
        file.events.push_back ({ tick, 0x90, 60, 100 });
    file.endTick = ticks.empty() ? 0 : ticks.back();
    return file;
}

NMidiFile smpte (uint32_t framesPerSecond, uint32_t ticksPerFrame, std::vector<uint64_t> ticks)
{
    NMidiFile file = metrical (0, { { 0, 250000 } }, std::move (ticks));
    file.timeBase = { 0, framesPerSecond, ticksPerFrame };
    return file;
}

struct TimingCase
{
    const char* name;
    NMidiFile file;
    uint32_t rate;
    std::vector<uint64_t> frames;
};

const TimingCase timingCases[] {
    { "default_tempo_is_120_bpm", metrical (480, {}, { 0, 480, 960 }), 44100, { 0, 22050, 44100 } },
    { "tempo_change_mid_song",
      metrical (480, { { 0, 500000 }, { 960, 250000 } }, { 959, 960, 1440, 1920 }), 44100, { 44055, 44100, 55125, 66150 } },
    { "tempo_changes_between_events_count", metrical (480, { { 240, 1000000 }, { 480, 500000 } }, { 480, 960 }), 48000,
      { 36000, 60000 } },
    { "a_time_between_frames_goes_to_the_next_frame", metrical (480, {}, { 1 }), 44100, { 46 } },
    { "smpte_25_fps_40_ticks_ignores_the_tempo", smpte (25, 40, { 1000, 1500 }), 44100, { 44100, 66150 } },
    { "smpte_29_97_drop_frame", smpte (29, 1, { 30 }), 44100, { 44145 } },
};

class SongTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P (SongTiming, PlacesEveryEventOnItsFrame)
{
    const auto& c = GetParam();
    std::string error;
    const auto song = placeSong (c.file, c.rate, error);
    ASSERT_TRUE (song.has_value()) << error;
    std::vector<uint64_t> frames;
    for (const auto& e : song->events)
        frames.push_back (e.frame);
    EXPECT_EQ (frames, c.frames);
    EXPECT_EQ (song->endFrame, c.frames.back());
}

INSTANTIATE_TEST_SUITE_P (Cases, SongTiming, ::testing::ValuesIn (timingCases), [] (const auto& info) { return std::string (info.param.name); });

TEST (SongLength, ASongLongerThanTheLimitIsRefusedInsteadOfRenderedForDays)
{
    std::string error;
    // A damaged file's largest delta times at the slowest tempo: hours per event.
    auto file = metrical (1, { { 0, 0xFFFFFF } }, { 0 });
    file.endTick = 0x0FFFFFFFull * 0xFFFFFull;
    EXPECT_FALSE (placeSong (file, 44100, error).has_value());
    EXPECT_NE (error.find ("longer than 6 hours"), std::string::npos) << error;

    const uint64_t sixHoursOfTicks = longestSongSeconds * 2;   // 480 ticks at 120 bpm: 960 per second
    file = metrical (480, {}, { sixHoursOfTicks * 480 });
    ASSERT_TRUE (placeSong (file, 44100, error).has_value()) << error;
    file.endTick += 1;
    EXPECT_FALSE (placeSong (file, 44100, error).has_value());
}
} // namespace
