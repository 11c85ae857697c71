#pragma once

#include "editor/CSpinner.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The overlay that covers the editor while an instrument loads: a spinner, the hint
// "Please wait..." and a progress bar, on the loading instrument's colour. Message thread.
class CLoadingComponent : public juce::Component
{
public:
    CLoadingComponent();

    // Message thread. The background colour; the hint and the bar take contrasting colours.
    void setLoadingColour (juce::Colour c);

    // Message thread. The loaded fraction 0 to 1; below 0 the bar shows endless activity.
    void setProgress (double fraction) noexcept { progress = fraction; }

    juce::Colour getLoadingColour() const noexcept { return colour; }
    juce::ProgressBar& getProgressBar() noexcept { return progressBar; }
    juce::Label& getHint() noexcept { return hint; }
    CSpinner& getSpinner() noexcept { return spinner; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    double progress = -1.0;
    juce::ProgressBar progressBar { progress };
    juce::Label hint { "Hint", "Please wait..." };
    CSpinner spinner;
    juce::Colour colour { 0xFFD3D3D3 };
};
