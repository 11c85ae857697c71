#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The player panel of the demo instrument, made to show what the player does: the
// instrument and group menus with their fields, knobs for gain, pan, reverb, filter
// cutoff, LFO rate and depth and glide with the choices they depend on, the output level
// meters and the on-screen keyboard, on a background drawn for them.
struct NDemoPanel
{
    std::string layoutXml;
    std::vector<uint8_t> background;   // a PNG file
};

// Main thread; allocates. instrumentColour (ARGB) is the accent the panel is drawn in.
NDemoPanel demoPanel (uint32_t instrumentColour);
