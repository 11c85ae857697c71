#pragma once

// SFZ libraries played as a user plays them: imported by the built nsp-tool, then a song
// rendered by the built nsp-render; and the level over time of what came out.

#include "RenderToolFixtures.h"
#include "SfzLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace sfztest
{
constexpr double renderRate = 44100.0;

struct Note
{
    int key = 60;
    int velocity = 127;
    double on = 0.0, off = 0.5;   // seconds from the start of the song, on a grid of 1/960 s
};

struct Stereo
{
    std::vector<float> left, right;
};

// Imports Main.sfz of the library into its outPath with nsp-tool (samples in memory unless
// streaming), then renders the notes with nsp-render; both channels of the output.
inline Stereo importAndRender (const Library& library, const std::vector<Note>& notes, bool streaming = false)
{
    std::vector<std::string> arguments { "import-sfz", library.path ("Main.sfz").string(), library.outPath.string() };
    if (! streaming)
        arguments.insert (arguments.begin() + 1, "--memory");
    std::filesystem::create_directories (library.outPath.parent_path());
    const auto home = library.folder.file ("");
    const auto imported = rendertest::runProgram (NSP_TOOL_EXECUTABLE, arguments, home);
    EXPECT_EQ (imported.status, 0) << imported.output;
    // 480 ticks a quarter at 120 beats a minute: 960 ticks a second.
    const auto ticks = [] (double seconds) { return static_cast<uint32_t> (std::lround (seconds * 960.0)); };
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> events;
    for (const Note& n : notes)
    {
        events.push_back ({ ticks (n.on), rendertest::noteBytes (0x90, n.key, n.velocity) });
        events.push_back ({ ticks (n.off), rendertest::noteBytes (0x80, n.key, 0) });
    }
    std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
    NMidiTrack track;
    for (const auto& [tick, bytes] : events)
        track.push_back ({ tick, bytes });
    const auto song = library.folder.file ("song.mid");
    rendertest::writeBytes (song, midiFileBytes (0, 480, { track }));
    const auto wav = library.folder.file ("out.wav");
    const auto rendered = rendertest::runProgram (NSP_RENDER_EXECUTABLE, { library.outPath.string(), song.string(), wav.string(), "--format", "float" }, home);
    EXPECT_EQ (rendered.status, 0) << rendered.output;
    int channels = 0;
    const auto frames = readSamples<float> (wav, &channels);
    Stereo out;
    for (size_t i = 0; channels == 2 && i + 1 < frames.size(); i += 2)
    {
        out.left.push_back (frames[i]);
        out.right.push_back (frames[i + 1]);
    }
    return out;
}

// The RMS level in dB of a sine of amplitude 1 made 1: 0 dB for full scale, over the window
// of the given frames (two periods of the 100-frame tone by default) that starts at seconds.
inline double levelDb (const std::vector<float>& out, double seconds, size_t window = 200)
{
    const auto first = static_cast<size_t> (std::lround (seconds * renderRate));
    double power = 0.0;
    for (size_t i = first; i < std::min (out.size(), first + window); ++i)
        power += double { out[i] } * out[i];
    return 10.0 * std::log10 (2.0 * power / static_cast<double> (window) + 1e-30);
}

// Seconds after from until the level first lies the decibels below its level at from.
inline double secondsToFall (const std::vector<float>& out, double from, double fallDb)
{
    const double start = levelDb (out, from);
    constexpr double step = 0.001;
    for (double t = from; t * renderRate < static_cast<double> (out.size()); t += step)
        if (levelDb (out, t) <= start - fallDb)
            return t - from;
    return INFINITY;
}
} // namespace sfztest
