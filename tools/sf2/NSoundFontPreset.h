#pragma once

#include "NSoundFont.h"

#include <array>
#include <bitset>
#include <vector>

namespace sf2
{
// One instrument zone as a preset zone plays it: the instrument's generator values (the
// format's defaults, over them the instrument's global zone, over that the zone itself)
// plus the preset level's additions, and the key and velocity ranges both levels allow.
struct Region
{
    std::array<int32_t, generatorCount> values {};
    std::bitset<generatorCount> given;   // generators that either level sets
    int keyLow = 0, keyHigh = 127;
    int velocityLow = 0, velocityHigh = 127;
    uint16_t sample = 0;
    std::vector<ModulatorRecord> keyModulators;   // of both levels, those that follow the key number
    bool modulated = false;                       // other modulators, not imported, apply to it
};

// The regions one preset zone makes of its instrument.
struct Layer
{
    std::string name;   // the instrument's name
    std::vector<Region> regions;
};

// Any thread. The format's default value of every generator.
const std::array<int32_t, generatorCount>& defaultGeneratorValues();

// Any thread; allocates. The format's name of a generator number, for messages.
std::string generatorName (size_t generator);

// Any thread. The index of the preset with this bank and program, or -1.
int findPreset (const SoundFont& font, int bank, int program);

// Any thread. The preset with the lowest bank and, within it, the lowest program: what a
// player selects before it is told otherwise. The font has at least one preset.
int defaultPreset (const SoundFont& font);

// Any thread; allocates. One layer per preset zone, in file order; regions whose ranges
// do not meet are left out.
std::vector<Layer> resolvePreset (const SoundFont& font, size_t presetIndex);

// Any thread; allocates. Region r as it plays key: its key modulators' amounts added to
// the generators they modulate, those scaled by the velocity taken at the middle of its
// velocity range.
Region atKey (const Region& r, int key);
} // namespace sf2
