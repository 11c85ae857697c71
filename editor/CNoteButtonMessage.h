#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

// A MIDI message for the editor to show on its panel; the message queue owns it until the
// editor's handleMessage has run.
class CNoteButtonMessage : public juce::Message
{
public:
    explicit CNoteButtonMessage (const juce::MidiMessage& m) : message (m) {}

    const juce::MidiMessage message;
};
