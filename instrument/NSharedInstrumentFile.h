#pragma once

#include "platform/NFile.h"

#include <mutex>

// An instrument file left open for the zones that read their embedded samples from it.
// The instrument file reader and every such zone hold it by shared pointer, so the file
// closes when the last of them lets go (the instrument is cleared, reread or destroyed).
// The zones share one file position: a seek and the reads that follow it hold the mutex,
// so one zone's fill never lands in the middle of another's.
struct NSharedInstrumentFile
{
    NFile file;
    std::mutex mutex;
};
