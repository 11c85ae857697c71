#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace nsp
{
// True once the plug-in has loaded the instrument at path (an absolute path as juce::File
// writes it) and processes audio again: its session state then names that instrument and
// holds the instrument's whole records. While a load runs, the state holds only the request.
// Any thread the host asks for state on.
bool hasLoadedInstrument (juce::AudioPluginInstance& instance, const juce::String& path);

// Message thread. Asks hasLoadedInstrument every few milliseconds; false after timeoutMs.
bool waitForLoadedInstrument (juce::AudioPluginInstance& instance, const juce::String& path, int timeoutMs);
}
