#include "tools/host/InstrumentLoadWait.h"

#include "instrument/NSessionState.h"
#include "tools/host/PluginBundleHost.h"

namespace nsp
{
std::optional<InstrumentLoadOutcome> instrumentLoadOutcome (juce::AudioPluginInstance& instance, const std::string& path)
{
    const juce::MemoryBlock block = pluginStateBlock (instance);
    const auto split = splitSessionState (static_cast<const uint8_t*> (block.getData()), block.getSize());
    const auto records = split ? parseSessionRecords (split->records.data(), split->records.size()) : std::nullopt;
    if (! records || ! records->groupsComplete)
        return std::nullopt;   // the request alone: the load runs
    if (split->path == path)
        return InstrumentLoadOutcome { InstrumentLoadOutcome::Result::loaded, {} };
    if (records->loadFailure && records->loadFailure->path == path)
        return InstrumentLoadOutcome { InstrumentLoadOutcome::Result::refused, records->loadFailure->reason };
    return std::nullopt;   // an earlier instrument, until the load's end is told
}

InstrumentLoadOutcome waitForInstrumentLoad (juce::AudioPluginInstance& instance, const std::string& path, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    for (;;)
    {
        if (const auto outcome = instrumentLoadOutcome (instance, path))
            return *outcome;
        if (juce::Time::getMillisecondCounter() >= end)
            return {};
        juce::Thread::sleep (5);
    }
}
}
