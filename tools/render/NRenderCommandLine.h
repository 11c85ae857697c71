#pragma once

#include "tools/common/NCommandLine.h"
#include "tools/common/NWavWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What nsp-render was asked to do.
struct NRenderCommand
{
    std::string pluginBundle;   // empty: render with the engine directly
    std::string instrumentPath;
    std::string midiPath;
    std::string outputPath;
    uint32_t sampleRate = 44100;
    uint32_t blockFrames = 512;
    NSampleFormat format = NSampleFormat::int24;
    std::vector<int> pairs { 0 };   // zero-based
    // Blocks paced to the wall clock with the stream fills left to the streaming thread, as
    // a host plays; engine only.
    bool realtime = false;
    // Where to write each block's render time; empty for none. The times are summed up on
    // the terminal when set and with --realtime.
    std::string blockTimesPath;
    // The threads an offline engine render shares the voices among, 1 or 2; 0 for the
    // default, 2 on a machine with two cores or more.
    uint32_t threads = 0;
};

// Every option nsp-render knows, those followed by a value apart.
inline const NKnownOptions renderOptions { .flags = { "--realtime" },
                                           .valued = { "--plugin", "--rate", "--block", "--format", "--pairs", "--block-times",
                                                       "--threads" } };

inline constexpr const char* renderUsage =
    "usage: nsp-render [--plugin PATH/NSPWin.vst3] INSTRUMENT.nse SONG.mid OUT.wav\n"
    "                  [--rate HZ] [--block FRAMES] [--format 16|24|float] [--pairs all|1,2,...]\n"
    "                  [--realtime] [--block-times FILE] [--threads 1|2]\n"
    "       nsp-render --help | -h\n"
    "Renders a Standard MIDI File with the instrument into a WAV file.\n"
    "--plugin PATH: through the built VST3 bundle in a host, as a DAW plays it (default: the\n"
    "            engine directly)\n"
    "--rate HZ: the sample rate, 8000 to 768000 (default 44100)\n"
    "--block FRAMES: the frames of each rendered block, 1 to 65536 (default 512)\n"
    "--format 16|24|float: the WAV file's samples (default 24)\n"
    "--pairs all|1,2,...: the output pairs written, each a stereo pair of the file (default 1)\n"
    "--realtime: blocks paced to the wall clock as a host plays them, at real-time priority\n"
    "            where the system allows it, stream fills left to the streaming thread, late\n"
    "            blocks counted (not with --plugin)\n"
    "--block-times FILE: each block's render time written to FILE; with it or --realtime the\n"
    "            times' median, 99th and 99.9th percentiles and maximum are printed\n"
    "--threads 1|2: the threads an offline render with the engine shares the voices among, the\n"
    "            output the same either way (default 2 on a machine with two cores or more;\n"
    "            not with --realtime or --plugin)\n";

inline constexpr uint32_t lowestRate = 8000;
inline constexpr uint32_t highestRate = 768000;
inline constexpr uint32_t largestBlock = 65536;
inline constexpr int outputPairCount = 16;

// Any thread; allocates. None, with the reason in error, for unknown options, missing or
// surplus file names, values out of range (rate 8000..768000 Hz, block 1..65536 frames,
// pairs 1..16, each once, threads 1..2), --realtime with --plugin and --threads with either.
// Help is asked for and answered before (answerHelpOrUnknownOption).
std::optional<NRenderCommand> parseRenderCommand (const std::vector<std::string>& arguments, std::string& error);
