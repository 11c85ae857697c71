#pragma once

// Session state blocks made for tests, by the writer the plug-in uses.

#include "instrument/NSessionState.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nsetest
{
inline std::vector<uint8_t> sessionBlock (const std::string& path, const NInstrumentSettings& settings, int32_t currentGroup,
                                          const std::vector<NGroupSettings>& groups)
{
    std::vector<uint8_t> bytes;
    appendSessionPath (bytes, path);
    appendSessionRecords (bytes, settings, currentGroup, groups);
    return bytes;
}
}
