#pragma once

#include <cstdint>
#include <string>

// [any; allocates, reads disk] Touches no shared state (the message thread's scans and
// the tools call it). Reads the start of an instrument file, of any version: when it
// passes the magic test, text receives the vendor (wantVendor) or the instrument name, and
// the result is the instrument's colour (ARGB; 0 when the settings record is cut off). A
// file that cannot be opened, fails the magic test or holds a name or vendor over its
// limit gives 0 and leaves text alone.
uint32_t readInstrumentInfo (const std::string& path, std::string& text, bool wantVendor);
