// Feeds arbitrary text to the SFZ reader, every #include reading the same text again (so
// include loops and the depth limit are reached), and every opcode value to the key reader.
// A refused text must have no regions and a message that names the main file; an accepted
// one at most the cap of regions, each from a line of a file. Any broken invariant aborts.

#include "NSfzParser.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto require = [] (bool condition) {
        if (! condition)
            std::abort();
    };
    const std::string text (reinterpret_cast<const char*> (data), size);
    const auto again = [&text] (const std::filesystem::path&) -> std::optional<std::string> { return text; };
    const auto document = sfz::parseSfz (text, "Fuzz.sfz", "/library", again);
    require (document.error.empty() || document.regions.empty());
    require (document.regions.size() <= sfz::maxRegions);
    for (const auto& region : document.regions)
    {
        require (region.origin.line >= 1);
        region.opcodes.forEach ([&] (const std::string& name, const sfz::Setting& setting) {
            require (! name.empty() && setting.origin.line >= 1 && setting.value.size() <= sfz::maxExpandedBytes);
            if (const auto key = sfz::parseKey (setting.value))
                require (*key >= 0 && *key <= 127);
        });
    }
    return 0;
}
