#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The lit petal of a CSpinner: the spinner's petal shape turned to one position. It lives
// only as long as it takes to fade it out. Message thread.
class ProgressPetal : public juce::Component
{
public:
    ProgressPetal (const juce::AffineTransform& rotation, const juce::Path& petal);

    void paint (juce::Graphics& g) override;

private:
    juce::AffineTransform transform;
    juce::Path path;
};
