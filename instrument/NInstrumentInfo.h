#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the start of an instrument file tells without reading it whole: what the
// instrument lists show and the loading overlay's colour.
struct NInstrumentInfo
{
    std::string name;
    std::string vendor;
    uint32_t colour = 0;   // ARGB; 0 when the settings record is cut off
};

// [any; allocates, reads disk] Touches no shared state (the message thread's scans and
// the tools call it). Reads the start of an instrument file, of any version, in one pass;
// none for a file that cannot be opened, fails the magic test or holds a name or vendor
// over its limit.
std::optional<NInstrumentInfo> readInstrumentInfo (const std::string& path);
