#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sf2
{
struct ImportOptions
{
    std::optional<std::pair<int, int>> preset;   // bank and program; the default preset when empty
    std::optional<int> voiceCount;               // the instrument's polyphony; the engine's default when empty
    bool streaming = true;                       // voices stream from disk; false: samples held in memory
};

struct ImportResult
{
    bool written = false;
    std::string error;               // why nothing was written
    std::vector<std::string> notes;  // what the instrument leaves out, one line each
};

// Loader or message thread; blocks on I/O; allocates. Reads one preset of the sound font
// at fontPath and writes it as the instrument file outPath with its samples as 16-bit WAV
// files in the folder "<name> Samples" beside it (<name>: outPath without its extension):
// one group per preset zone, one zone per instrument zone (a stereo pair of zones becomes
// one zone of a stereo file).
ImportResult importSoundFont (const std::string& fontPath, const std::string& outPath, const ImportOptions& options);
} // namespace sf2
