#pragma once

#include <string>

class NZone;

// What the instrument file reader did with one zone block.
struct NZoneReadReport
{
    int groupIndex = 0;
    std::string sampleReference;
    // External samples: the file the zone reads (found next to the instrument, or located
    // through the delegate), or the resolved reference when none was found. Embedded
    // samples: the resolved reference, or the located file.
    std::string path;
    bool embedded = false;     // the zone reads data stored in the instrument file
    // Why an external sample's file, which is there, could not be opened ("permission
    // denied", "not a regular file"); empty when it loaded or is missing. Such a sample is
    // not looked for elsewhere.
    std::string unreadable;
    const NZone* zone = nullptr;   // the zone added to the group; none when the sample was left out
};

// Hears of every zone block an instrument file read goes through, for tools that report
// on an instrument, the samples that were left out included.
class NInstrumentReadListener
{
public:
    virtual ~NInstrumentReadListener() = default;
    // [loader] The thread that reads the file, right after the zone block.
    virtual void zoneRead (const NZoneReadReport& report) = 0;
};
