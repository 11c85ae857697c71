#pragma once

// What the nsp-render process tests render: an instrument with one looped cosine sample, and
// songs written as MIDI files; and a way to run the built program.

#include "tools/render/NMidiFileWriter.h"
#include "tools/common/NWavWriter.h"

#include "instrument/NInstrumentWriter.h"

#include "InstrumentDocuments.h"
#include "RenderTestSupport.h"

#include <cstdio>
#include <sys/wait.h>

namespace rendertest
{
// A cosine of 440 Hz at 44000 Hz: exactly 100 frames per cycle, so the loop is seamless and
// the first frame is the loudest.
inline constexpr int toneRate = 44000;
inline constexpr int toneRootKey = 69;

// A 16-bit mono file at toneRate.
inline bool writeMonoWave (const std::filesystem::path& path, const std::vector<float>& frames)
{
    NWavWriter writer;
    std::string error;
    const float* channels[] { frames.data() };
    return writer.open (path.string(), 1, toneRate, NSampleFormat::int16, error)
           && writer.write (channels, static_cast<int> (frames.size()), error) && writer.close (error);
}

// Writes tone.wav and an instrument playing it over all keys on output pair outputPair
// (zero-based); returns the instrument's path.
inline std::string writeToneInstrument (const std::filesystem::path& folder, int outputPair = 0)
{
    std::vector<float> tone (4400);
    for (size_t f = 0; f < tone.size(); ++f)
        tone[f] = 0.8f * static_cast<float> (std::cos (2.0 * std::numbers::pi * static_cast<double> (f) / 100.0));
    if (! writeMonoWave (folder / "tone.wav", tone))
        return {};

    NInstrumentDocument document = nsetest::testDocument();
    auto group = nsetest::testGroup ("Tone", 1);
    group.settings.outputPair = outputPair;
    auto zone = nsetest::testZone ("tone.wav", 0, 127, {}, 4400);
    zone.settings.rootKey = toneRootKey;
    zone.settings.loopStart = 2200;
    zone.settings.loopEnd = 4400;
    zone.settings.releaseTime = 5.0f;
    group.zones.push_back (zone);
    document.groups.push_back (group);
    const auto path = folder / ("tone" + std::to_string (outputPair) + ".nse");
    return writeInstrumentFile (path.string(), document) ? path.string() : std::string();
}

// A sweep of 4 s (176000 frames) whose every stretch differs from the next, so a stream
// buffer filled from the wrong place or left silent changes the render. Writes sweep.wav and
// an unlooped instrument playing it over all keys, root key 69, with stream buffers of
// 4096 frames, read whole (diskStreaming 0) or streamed (1), released over releaseSeconds;
// returns the instrument's path.
inline constexpr int sweepBufferFrames = 4096;

inline std::string writeSweepInstrument (const std::filesystem::path& folder, bool streamed, float releaseSeconds = 5.0f)
{
    constexpr size_t frames = 176000;
    const auto wav = folder / "sweep.wav";
    if (! std::filesystem::exists (wav))
    {
        std::vector<float> sweep (frames);
        for (size_t f = 0; f < frames; ++f)
        {
            const double t = static_cast<double> (f) / toneRate;
            sweep[f] = 0.7f * static_cast<float> (std::sin (2.0 * std::numbers::pi * (100.0 * t + 150.0 * t * t)));
        }
        if (! writeMonoWave (wav, sweep))
            return {};
    }

    NInstrumentDocument document = nsetest::testDocument();
    document.settings.diskStreaming = document.settings.requestedDiskStreaming = streamed ? 1 : 0;
    document.settings.streamBufferFrames = document.settings.requestedStreamBufferFrames = sweepBufferFrames;
    auto group = nsetest::testGroup ("Sweep", 1);
    auto zone = nsetest::testZone ("sweep.wav", 0, 127, {}, frames);
    zone.settings.rootKey = toneRootKey;
    zone.settings.loopMode = NLoopMode::noLoop;
    zone.settings.releaseTime = releaseSeconds;
    group.zones.push_back (zone);
    document.groups.push_back (group);
    const auto path = folder / (streamed ? "streamed.nse" : "inmemory.nse");
    return writeInstrumentFile (path.string(), document) ? path.string() : std::string();
}

inline std::vector<uint8_t> noteBytes (uint8_t status, int key, int velocity)
{
    return { status, static_cast<uint8_t> (key), static_cast<uint8_t> (velocity) };
}

// Format 1, 480 ticks per quarter: 120 bpm, 240 bpm from tick 480; key 69 from tick 720
// (0.625 s) to 960 (0.75 s), key 81 from 1200 (0.875 s) to 1440 (1.0 s).
inline std::vector<uint8_t> twoNoteSong()
{
    const NMidiTrack tempoMap { tempoEvent (0, 500000), tempoEvent (480, 250000) };
    const NMidiTrack notes { { 720, noteBytes (0x90, 69, 100) }, { 960, noteBytes (0x80, 69, 0) },
                             { 1200, noteBytes (0x90, 81, 100) }, { 1440, noteBytes (0x80, 81, 0) } };
    return midiFileBytes (1, 480, { tempoMap, notes });
}
// 480 ticks per quarter at 120 bpm: keys 69, 81 and 93 (one and two octaves up) from tick 0
// to tick 960 (1 s), a second chord of them from 1200 to 1440.
inline std::vector<uint8_t> raisedChordSong()
{
    NMidiTrack notes;
    for (const auto [on, off] : { std::pair { 0, 960 }, std::pair { 1200, 1440 } })
    {
        for (const int key : { 69, 81, 93 })
            notes.push_back ({ static_cast<uint32_t> (on), noteBytes (0x90, key, 100) });
        for (const int key : { 69, 81, 93 })
            notes.push_back ({ static_cast<uint32_t> (off), noteBytes (0x80, key, 0) });
    }
    return midiFileBytes (0, 480, { notes });
}

inline constexpr uint64_t firstNoteFrame = 27563;   // 0.625 s at 44100 Hz, rounded up
inline constexpr uint64_t firstNoteOffFrame = 33075;
inline constexpr uint64_t secondNoteFrame = 38588;

struct ProgramRun
{
    int status = -1;
    std::string output;   // stdout and stderr
};

inline std::string quoted (const std::string& text)
{
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string ("'\\''") : std::string (1, c);
    return q + "'";
}

// Runs a shell command line: its standard output and exit status.
inline ProgramRun runCommandLine (const std::string& command)
{
    ProgramRun run;
    FILE* pipe = popen (command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread (buffer, 1, sizeof (buffer), pipe)) > 0)
        run.output.append (buffer, got);
    const int status = pclose (pipe);
    run.status = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    return run;
}

// Program and arguments, quoted for the shell.
inline std::string commandLine (const std::string& program, const std::vector<std::string>& arguments)
{
    std::string command = quoted (program);
    for (const auto& a : arguments)
        command += " " + quoted (a);
    return command;
}

// Runs program with arguments, HOME set to home (the plug-in keeps its settings there).
inline ProgramRun runProgram (const std::string& program, const std::vector<std::string>& arguments, const std::filesystem::path& home)
{
    return runCommandLine ("HOME=" + quoted (home.string()) + " " + commandLine (program, arguments) + " 2>&1");
}
} // namespace rendertest
