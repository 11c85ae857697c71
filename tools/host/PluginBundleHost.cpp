#include "tools/host/PluginBundleHost.h"

#include <cstring>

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

namespace
{
constexpr const char* hostedStateTag = "VST3PluginState";
constexpr const char* componentTag = "IComponent";
constexpr const char* privateDataMagic = "JUCEPrivateData";   // ends the plug-in side's trailer
}

juce::MemoryBlock pluginStateBlock (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
    const auto* component = xml != nullptr ? xml->getChildByName (componentTag) : nullptr;
    juce::MemoryBlock stream;
    if (component == nullptr || ! stream.fromBase64Encoding (component->getAllSubText()))
        return {};

    // The trailer: an int64 zero, the private data, its int64 size, the magic text.
    const size_t magicSize = std::strlen (privateDataMagic);
    size_t size = stream.getSize();
    if (size < magicSize + 16 || std::memcmp (stream.begin() + size - magicSize, privateDataMagic, magicSize) != 0)
        return stream;
    int64_t privateSize = 0;
    std::memcpy (&privateSize, stream.begin() + size - magicSize - 8, 8);
    size -= magicSize + 8 + static_cast<size_t> (privateSize) + 8;
    return juce::MemoryBlock (stream.getData(), size);
}

void restorePluginStateBlock (juce::AudioPluginInstance& instance, const juce::MemoryBlock& block)
{
    juce::XmlElement state (hostedStateTag);
    state.createNewChildElement (componentTag)->addTextElement (block.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (state, hostState);
    instance.setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));
}
}
