#pragma once

#include <string>

// The engine's callbacks to its owner (the processor). Operations run on whatever
// thread triggered them, the audio thread included, so implementations must only
// schedule work elsewhere and never block there.
class NSEDelegate
{
public:
    virtual ~NSEDelegate() = default;

    // Loader thread, once per zone read. Returning false aborts the read.
    virtual bool progress (float fraction, const std::string& groupName, const std::string& sampleReference) = 0;

    // Any thread (audio thread included): the set of active groups changed.
    virtual void groupsChanged() = 0;

    // Loader thread: a sample could not be loaded. Returns the located path, or an
    // empty string when the sample was not found. May block on the message thread.
    virtual std::string sampleFileMissing (const std::string& path) = 0;

    // Any thread: the end of every updateSettings.
    virtual void valuesChanged() = 0;
};
