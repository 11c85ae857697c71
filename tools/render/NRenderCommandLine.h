#pragma once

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
};

inline constexpr const char* renderUsage =
    "usage: nsp-render [--plugin PATH/NSPWin.vst3] INSTRUMENT.nse SONG.mid OUT.wav\n"
    "                  [--rate HZ] [--block FRAMES] [--format 16|24|float] [--pairs all|1,2,...]\n"
    "                  [--realtime] [--block-times FILE]\n"
    "--realtime: blocks paced to the wall clock as a host plays them, stream fills left to the\n"
    "            streaming thread, late blocks counted (not with --plugin)\n"
    "--block-times FILE: each block's render time written to FILE; with it or --realtime the\n"
    "            times' median, 99th and 99.9th percentiles and maximum are printed\n";

inline constexpr uint32_t lowestRate = 8000;
inline constexpr uint32_t highestRate = 768000;
inline constexpr uint32_t largestBlock = 65536;
inline constexpr int outputPairCount = 16;

// Any thread; allocates. None, with the reason in error, for unknown options, missing or
// surplus file names, values out of range (rate 8000..768000 Hz, block 1..65536 frames,
// pairs 1..16, each once) and --realtime with --plugin.
std::optional<NRenderCommand> parseRenderCommand (const std::vector<std::string>& arguments, std::string& error);
