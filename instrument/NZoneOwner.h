#pragma once

#include "instrument/NInstrumentSettings.h"
#include "instrument/NSoundDataRegistry.h"

class NZone;

// What zones read of their sounds: the frames they play (whole, or the preload), or the
// headers alone (length, rate, loop), for a look at an instrument that will not play.
enum class NSampleReading
{
    frames,
    headersOnly
};

// What a zone needs of the instrument that holds it: the instrument's settings when the
// zone is made, the output rate its envelope rates are computed for, where zones of one
// read find whole-sound data to share, and a way to stop whatever still reads the zone
// before it goes. The engine is the one owner; the model knows it only through this, so
// the model builds and runs without the engine.
class NZoneOwner
{
public:
    // [any] The instrument's settings record.
    virtual const NInstrumentSettings& ownerSettings() const = 0;
    // [any] The output sample rate.
    virtual float getSampleRate() const = 0;
    // [any; locks] Audio stopped, on the thread that destroys the zone (the loader, or the
    // owner's own destruction). The zone is about to be destroyed: stop every voice and
    // stream fill that reads it.
    virtual void releaseZone (const NZone& zone) = 0;
    // [loader] Engine busy. The whole-sound data that memory zones made now may share;
    // none for an owner whose zones each read their own.
    virtual NSoundDataRegistry* sharedSoundData() { return nullptr; }
    // [loader] Engine busy. What zones made or fitted now read of their sounds.
    virtual NSampleReading sampleReading() const { return NSampleReading::frames; }

protected:
    ~NZoneOwner() = default;
};
