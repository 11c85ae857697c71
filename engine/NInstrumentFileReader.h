#pragma once

#include "instrument/NInstrumentFileInput.h"
#include "instrument/NSharedInstrumentFile.h"
#include "platform/NFile.h"
#include "platform/NPathLookup.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class NGroup;
class NInstrument;
class NInstrumentReadListener;
class NSEDelegate;
class NZone;
struct NZoneReadReport;

// One read of an instrument file into an instrument that has just been cleared: the texts,
// settings, image and layout, the voices, then every group with its zones, asking the
// delegate for progress and for samples that cannot be found. NInstrument::readInstrumentFile
// runs it and finishes the instrument (active and current group, derived settings).
//
// It runs on the loader thread, engine busy and audio suspended. While it runs, no other
// thread uses the file: the zones that share it are not playable yet.
class NInstrumentFileReader
{
public:
    enum class Result
    {
        read,      // the whole file was read
        refused,   // not an instrument file, too old, or damaged
        stopped    // the delegate's progress stopped the read
    };

    // A failed answer of the delegate's sampleFileMissing counts once; after this many in
    // one file the delegate is not asked again. Located samples do not count.
    static constexpr int maxFailedLocates = 3;

    // [loader; allocates]
    NInstrumentFileReader (NInstrument& instrument, std::string instrumentPath, NFile file, NSEDelegate* delegate,
                           NInstrumentReadListener* listener);

    // [loader; allocates, locks, reads disk] Blocks on I/O; rebuilds the voices, waiting
    // for a running stream service, and calls the delegate (progress, sampleFileMissing).
    Result read();

private:
    Result readInstrumentItems();
    Result readGroup (int32_t groupIndex, int32_t groupCount);
    Result readZone (NGroup& group, int32_t groupIndex, float progressFraction);
    std::unique_ptr<NZone> makeEmbeddedZone (const std::string& reference);
    std::unique_ptr<NZone> locateSample (const std::string& resolvedPath, NZoneReadReport& report);
    void keepZone (NGroup& group, std::unique_ptr<NZone> zone);

    NInstrument& instrument;
    const std::string instrumentPath;
    // Shared with the zones of embedded samples, which keep the file open after the read.
    const std::shared_ptr<NSharedInstrumentFile> sharedFile;
    NInstrumentFileInput input;
    NSEDelegate* const delegate;
    NInstrumentReadListener* const listener;
    bool samplesEmbedded = true;
    int32_t sampleWidth = 2;                         // bytes per stored value of embedded samples
    std::map<std::string, uint64_t> embeddedSamples; // reference -> position of its stored block
    NPathLookup sampleFiles;                         // lists each samples folder once for the read
    int failedLocates = 0;
};
