#pragma once

#include <juce_graphics/juce_graphics.h>

// The pictures used where an instrument brings none: the panel background of the
// default layout, the level meter and the two-state button. Drawn on first use and
// kept in the framework's image cache.
class CBuiltInPictures
{
public:
    static constexpr int backgroundWidth = 593, backgroundHeight = 242;
    static constexpr int meterWidth = 2, meterHeight = 14;
    static constexpr int buttonWidth = 34, buttonHeight = 17;

    // Message thread; allocates on first use. Captions before the two labels
    // (instrument, groups) and below the six knobs (attack, decay, sustain, release,
    // volume, pan) of the default layout.
    static juce::Image panelBackground();

    // Message thread; allocates on first use. Five lit segments of two rows, separated
    // by single almost transparent rows, so the meter lights in steps.
    static juce::Image meter();

    // Message thread; allocates on first use. The off state in the left half, the on
    // state in the right half.
    static juce::Image button();
};
