#pragma once

#include "tools/import/NImportCommon.h"

#include <string>

namespace sfz
{
using ImportOptions = importer::InstrumentOptions;
using importer::ImportResult;

// Loader or message thread; blocks on I/O; allocates. Reads the SFZ library at sfzPath and
// writes it as the instrument file outPath: one zone per region (per MIDI channel of a
// region limited to some channels), in as many groups as the regions' key switches,
// channels, controller ranges, release triggers, round robins and random ranges need.
// Samples the player reads are referenced where they lie, others converted into the folder
// "<name> Samples" beside outPath. The notes tell every opcode left out with its count,
// what plays differently, and the regions whose sample is missing, by line. Nothing is
// written, and nothing that was there changes, when a converted sample or the instrument
// file cannot be written or no region can be imported.
ImportResult importSfz (const std::string& sfzPath, const std::string& outPath, const ImportOptions& options);
} // namespace sfz
