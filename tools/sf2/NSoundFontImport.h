#pragma once

#include "tools/import/NImportCommon.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sf2
{
struct ImportOptions : importer::InstrumentOptions
{
    std::optional<std::pair<int, int>> preset;   // bank and program; the default preset when empty
};

using importer::ImportResult;

// Loader or message thread; blocks on I/O; allocates. Reads one preset of the sound font
// at fontPath and writes it as the instrument file outPath with its samples as 16-bit WAV
// files in the folder "<name> Samples" beside it (<name>: outPath without its extension):
// one group per preset zone, one zone per instrument zone (a stereo pair of zones becomes
// one zone of a stereo file). Nothing is written, and nothing that was there changes, when a
// file cannot be written, a sample's rate is above what the player plays or no zone of the
// preset can be imported (all in ROM or empty, say).
ImportResult importSoundFont (const std::string& fontPath, const std::string& outPath, const ImportOptions& options);
} // namespace sf2
