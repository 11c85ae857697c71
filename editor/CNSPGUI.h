#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class CNSP;

// The plug-in window. Message thread only.
class CNSPGUI : public juce::AudioProcessorEditor
{
public:
    explicit CNSPGUI (CNSP& processor);
    ~CNSPGUI() override;

    void paint (juce::Graphics& g) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

private:
    void reportVisibility();

    CNSP& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CNSPGUI)
};
