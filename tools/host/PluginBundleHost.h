#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace nsp
{
// Loads a VST3 bundle the way a DAW does, through JUCE's VST3 hosting.
// Message thread only (a juce::ScopedJuceInitialiser_GUI must exist).
struct LoadedPlugin
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};

LoadedPlugin loadVst3Bundle (const juce::File& bundle, double sampleRate, int blockSize);

// A readable summary of what a host sees: identity, buses, MIDI.
juce::String describeForHost (const LoadedPlugin& plugin);

// The block the plug-in itself writes for the session, taken out of the instance's state:
// JUCE's VST3 hosting keeps the component's state inside its own record, and JUCE's plug-in
// side appends data of its own after the plug-in's block.
juce::MemoryBlock pluginStateBlock (juce::AudioPluginInstance& instance);

// Hands block to the plug-in's component as the whole state of a session, as a host does
// when it reopens one.
void restorePluginStateBlock (juce::AudioPluginInstance& instance, const juce::MemoryBlock& block);
}
