#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A rotary slider drawn from a film strip: one picture holding the knob's frames side
// by side (left to right when it is wider than high, else top to bottom). Message thread.
class CKnob : public juce::Slider
{
public:
    // Message thread. Takes the picture, works out its frames and sizes the knob to one
    // frame, keeping its position. A null picture leaves the knob without a strip.
    void setFilmStrip (const juce::Image& picture);

    // Message thread. The frame shown for the slider's current value.
    int currentFrame();

    int getFrameCount() const noexcept { return frameCount; }

    void paint (juce::Graphics& g) override;

private:
    juce::Image filmStrip;
    int frameCount = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    bool vertical = false;
};
