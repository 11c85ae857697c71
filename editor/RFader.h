#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class RFaderDelegate;

// A fader drawn as a thumb picture that travels along the fader: top (or right) is 1,
// bottom (or left) 0. The thumb is dragged, a click beside it jumps there, a double
// click returns to the default value and the wheel nudges it. Message thread.
class RFader : public juce::Component,
               public juce::SettableTooltipClient
{
public:
    // Message thread. The picture drawn as the thumb.
    void setThumb (const juce::Image& picture);

    // Message thread. v held to 0..1 (a value that is not a number is ignored); when it
    // differs: stored, repainted and, with notify, told to the delegate with flag.
    void setValue (float v, bool flag, bool notify);
    float getValue() const noexcept { return value; }

    void setVertical (bool shouldBeVertical);
    void setDelegate (RFaderDelegate* newDelegate) noexcept { delegate = newDelegate; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

private:
    int thumbLength() const;
    int travel() const;
    int thumbStart() const;
    float axisPosition (juce::Point<float> position) const;

    juce::Image thumb;
    float value = 1.0f;
    int dragOffset = 0;
    bool dragging = false;
    bool vertical = true;
    float defaultValue = 1.0f;
    RFaderDelegate* delegate = nullptr;
};
