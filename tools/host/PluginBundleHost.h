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
}
