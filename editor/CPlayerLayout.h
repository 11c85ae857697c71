#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

// The control elements a layout can hold.
enum class CLayoutControlKind
{
    label,
    keyboard,
    knob,
    combo,
    button,
    fader,
    meter
};

// One control as its layout element describes it.
struct CLayoutControl
{
    CLayoutControlKind kind = CLayoutControlKind::label;

    // Position and size in panel pixels, within the layout limits.
    juce::Rectangle<int> bounds;

    // The values read, under their attribute names, in reading order, as the control
    // keeps them for later look-ups: "1" (int), "2" (int, or the text when it reads
    // negative), "3" (bool), "4" (text), "5" (int, labels), "6" (text), "7" (double),
    // "8" (text), "9" (text), "10" (int, buttons) and each colour key present (its colour
    // as lowercase hexadecimal text).
    juce::NamedValueSet properties;

    // The colours to set on the control, by colour id, in the order to apply them.
    std::vector<std::pair<int, juce::Colour>> colours;

    // The picture that "1" names, as far as the pictures read before the control go;
    // null when there is no "1" or no such picture yet.
    juce::Image picture;
};

// A layout text, read.
struct CPlayerLayout
{
    // A root without a size gives this one.
    static constexpr int defaultWidth = 600;
    static constexpr int defaultHeight = 250;

    int width = defaultWidth;
    int height = defaultHeight;
    juce::String website;

    // Controls in document order.
    std::vector<CLayoutControl> controls;

    // The decoded pictures that some knob, button, fader or meter names, in document
    // order; CLayoutPicture::idOf gives each one's id.
    juce::Array<juce::Image> pictures;
};
