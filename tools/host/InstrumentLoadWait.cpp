#include "tools/host/InstrumentLoadWait.h"

#include "instrument/NSessionState.h"
#include "tools/host/PluginBundleHost.h"

namespace nsp
{
bool hasLoadedInstrument (juce::AudioPluginInstance& instance, const juce::String& path)
{
    const juce::MemoryBlock block = pluginStateBlock (instance);
    const auto split = splitSessionState (static_cast<const uint8_t*> (block.getData()), block.getSize());
    if (! split || juce::String::fromUTF8 (split->path.data(), static_cast<int> (split->path.size())) != path)
        return false;
    const auto records = parseSessionRecords (split->records.data(), split->records.size());
    return records && records->groupsComplete;
}

bool waitForLoadedInstrument (juce::AudioPluginInstance& instance, const juce::String& path, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (! hasLoadedInstrument (instance, path))
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::Thread::sleep (5);
    }
    return true;
}
}
