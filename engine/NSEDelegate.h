#pragma once

#include <string>

// The engine's callbacks to its owner (the processor), each run on the thread that
// triggered it. groupsChanged and valuesChanged may run on the audio thread, so their
// implementations only schedule work elsewhere and never allocate, lock or wait;
// progress and sampleFileMissing run on the loader thread, where sampleFileMissing may
// wait for the user's answer.
class NSEDelegate
{
public:
    virtual ~NSEDelegate() = default;

    // [loader] Once per zone read. Returning false aborts the read.
    virtual bool progress (float fraction, const std::string& groupName, const std::string& sampleReference) = 0;

    // [any] The audio thread included: the set of active groups changed.
    virtual void groupsChanged() = 0;

    // [loader; allocates, locks, reads disk] A sample could not be loaded. Returns the
    // located path, or an empty string when the sample was not found. May search the disk
    // and wait for the user's answer on the message thread.
    virtual std::string sampleFileMissing (const std::string& path) = 0;

    // [any] The audio thread included: the end of every updateSettings, and of the
    // render's settings changes by controllers.
    virtual void valuesChanged() = 0;
};
