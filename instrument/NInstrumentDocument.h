#pragma once

#include "instrument/NGroupSettings.h"
#include "instrument/NInstrumentFileFormat.h"
#include "instrument/NInstrumentSettings.h"
#include "instrument/NZoneSettings.h"

#include <cstdint>
#include <string>
#include <vector>

// The contents of an instrument file as written: what the instrument file writer stores.

struct NZoneDocument
{
    // The reference stored for the sample: a path relative to the instrument file, or, with
    // embedded samples, the name its data is stored under.
    std::string sampleReference;
    // With embedded samples: the WAV file whose frames are stored for the reference, read
    // at the first zone that names it.
    std::string soundPath;
    NZoneSettings settings {};
};

struct NGroupDocument
{
    std::string name;
    NGroupSettings settings {};
    std::vector<NZoneDocument> zones;
};

struct NInstrumentDocument
{
    int32_t version = nse::currentVersion;
    bool samplesEmbedded = false;
    std::string name;
    std::string vendor;
    std::string description;
    NInstrumentSettings settings {};
    std::vector<uint8_t> panelImage;   // a whole picture file; empty for none
    std::string layoutXml;
    std::vector<std::string> strings;  // stored and passed over by the reader
    std::vector<NGroupDocument> groups;
};
