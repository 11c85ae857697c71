#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <string>

namespace nsp
{
// How the load of an instrument a host asked for through a session block ended.
struct InstrumentLoadOutcome
{
    enum class Result { loaded, refused, timedOut };
    Result result = Result::timedOut;
    std::string reason;   // refused: why, as the plug-in says it
};

// Any thread the host asks for state on. The end of the load of path (absolute and
// lexically normal, in the file system's bytes), asked for by a session block that names
// it without records, as the plug-in's session state tells it: loaded once the state names
// that instrument and holds its whole records (it processes audio again); refused once the
// state reports that the load of path failed. None while the load runs.
std::optional<InstrumentLoadOutcome> instrumentLoadOutcome (juce::AudioPluginInstance& instance, const std::string& path);

// Message thread. Asks instrumentLoadOutcome every few milliseconds; timedOut after timeoutMs.
InstrumentLoadOutcome waitForInstrumentLoad (juce::AudioPluginInstance& instance, const std::string& path, int timeoutMs);
}
