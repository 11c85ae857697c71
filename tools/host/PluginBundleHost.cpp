#include "tools/host/PluginBundleHost.h"

namespace nsp
{
LoadedPlugin loadVst3Bundle (const juce::File& bundle, double sampleRate, int blockSize)
{
    LoadedPlugin result;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        result.error = "No VST3 plug-in found in " + bundle.getFullPathName();
        return result;
    }

    result.description = *types.getFirst();
    result.instance = format.createInstanceFromDescription (result.description, sampleRate, blockSize, result.error);
    return result;
}

juce::String describeForHost (const LoadedPlugin& plugin)
{
    const auto& d = plugin.description;
    juce::String text;
    text << "Name:        " << d.name << "\n"
         << "Vendor:      " << d.manufacturerName << "\n"
         << "Version:     " << d.version << "\n"
         << "Category:    " << d.category << (d.isInstrument ? " (instrument)" : "") << "\n"
         << "Format:      " << d.pluginFormatName << "\n";

    if (auto* instance = plugin.instance.get())
    {
        text << "MIDI in:     " << (instance->acceptsMidi() ? "yes" : "no") << "\n"
             << "MIDI out:    " << (instance->producesMidi() ? "yes" : "no") << "\n"
             << "Programs:    " << instance->getNumPrograms() << "\n"
             << "Outputs:     " << instance->getBusCount (false) << " buses, "
             << instance->getTotalNumOutputChannels() << " channels\n";

        for (int i = 0; i < instance->getBusCount (false); ++i)
            if (auto* bus = instance->getBus (false, i))
                text << "  " << bus->getName() << ": " << bus->getCurrentLayout().getDescription()
                     << (bus->isEnabled() ? "" : " (disabled)") << "\n";
    }

    return text;
}
}
