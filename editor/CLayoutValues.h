#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// How the values of a player layout's attributes read. All functions: any thread;
// they allocate only where they return a text or a list.
namespace layoutValues
{
// The colour ids a layout can set, in the order they are applied; the attribute name
// of each is its id plus 100 in decimal. (The keyboard's ids belong to a module the
// reader does not otherwise need, so the ids are written out.)
inline constexpr std::array<int, 15> colourIds {
    0x1001312,   // juce::Slider::rotarySliderOutlineColourId
    0x1001311,   // juce::Slider::rotarySliderFillColourId
    0x1000100,   // juce::TextButton::buttonColourId
    0x1000101,   // juce::TextButton::buttonOnColourId
    0x1000281,   // juce::Label::textColourId
    0x1005000,   // juce::MidiKeyboardComponent::whiteNoteColourId
    0x1005001,   // juce::MidiKeyboardComponent::blackNoteColourId
    0x1005003,   // juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId
    0x1005004,   // juce::MidiKeyboardComponent::keyDownOverlayColourId
    0x1005002,   // juce::MidiKeyboardComponent::keySeparatorLineColourId
    0x1000a00,   // juce::ComboBox::textColourId
    0x1000c00,   // juce::ComboBox::outlineColourId
    0x1000d00,   // juce::ComboBox::buttonColourId
    0x1000e00,   // juce::ComboBox::arrowColourId
    0x1000b00,   // juce::ComboBox::backgroundColourId
};

juce::String colourKey (int colourId);

// Optional white space and sign, then decimal digits up to the first other character;
// no digits give 0. Values beyond the int range are held at its ends.
int readInteger (const juce::String& text);

// True when the text, after white space, starts with 1, t, T, y or Y.
bool readFlag (const juce::String& text);

// A decimal number with an optional fraction; text without one gives 0.
double readNumber (const juce::String& text);

// Hexadecimal digits, most significant first, as ARGB; other characters are skipped.
juce::Colour readColour (const juce::String& text);

// How a colour is kept as a control's property: lowercase hexadecimal, no leading zeros.
juce::String colourText (juce::Colour colour);

// "low,high": split at the first comma, each side read as an integer and held to
// 0..127; a range given high to low is turned round.
struct KeyRange
{
    int low = 0;
    int high = 0;
};
KeyRange readKeyRange (const juce::String& text);

// A decimal number of any size naming groups by its bits (bit i = group i). The indexes
// below groupCount whose bits are set, ascending. A minus sign selects nothing.
std::vector<int> readTargetGroups (const juce::String& text, int groupCount);

// The MIDI channel of a keyboard from its control number property: 1 to 16; a number
// of 0, a text or no number give 1.
int keyboardChannel (const juce::var& number);
}
