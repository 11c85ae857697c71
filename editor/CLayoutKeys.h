#pragma once

// The attribute names of a player layout. Each control also keeps the values it read as
// properties under these names (juce::Component::getProperties), for the panel actions to
// look up; the colour attributes are named by their colour ids (layoutValues::colourKey).
namespace layoutKeys
{
// The root element.
inline constexpr const char* width = "width";     // also of every control
inline constexpr const char* height = "height";   // also of every control
inline constexpr const char* website = "website";

// Control elements.
inline constexpr const char* x = "x";
inline constexpr const char* y = "y";
inline constexpr const char* picture = "1";         // id of a picture: film strip, two-state picture, thumb, meter
inline constexpr const char* number = "2";          // the control number; a keyboard's MIDI channel
inline constexpr const char* flag = "3";            // button toggles, keyboard names its C keys, meter lamp mode
inline constexpr const char* keyRange = "4";        // keys a keyboard shows: "low,high"
inline constexpr const char* justification = "5";   // label text, as juce::Justification flags
inline constexpr const char* fontName = "6";        // label
inline constexpr const char* fontHeight = "7";      // label
inline constexpr const char* text = "8";            // label or button text
inline constexpr const char* targetGroups = "9";    // group controls: one bit per group
inline constexpr const char* note = "10";           // a note button's MIDI note
}
