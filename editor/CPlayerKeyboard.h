#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

// The panel's on-screen keyboard, horizontal, which can name its C keys. Message thread.
class CPlayerKeyboard : public juce::MidiKeyboardComponent
{
public:
    explicit CPlayerKeyboard (juce::MidiKeyboardState& keyboardState);

    // Message thread.
    void setShowNoteNames (bool on);
    bool getShowNoteNames() const noexcept { return showNoteNames; }

    // The note's name and octave on C keys while names are shown; empty otherwise.
    juce::String getWhiteNoteText (int midiNoteNumber) override;

private:
    bool showNoteNames = false;
};
