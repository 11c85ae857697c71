#pragma once

#include "NSoundFont.h"

#include <optional>
#include <vector>

// Modulators whose source is the key number (scaled, at most, by the velocity): fixed for
// each key, they play through zones per key as generator values added key by key
// (MuseScore's pianos lengthen the release of low keys so).
namespace sf2
{
// Any thread. Whether m follows the key number linearly, its amount scaled by nothing or by
// the velocity, into a generator whose value zones per key carry.
bool followsKey (const ModulatorRecord& m);

// Any thread. Whether the amount of m is scaled by the velocity.
bool scaledByVelocity (const ModulatorRecord& m);

// Any thread; allocates. The modulators a zone applies: its own, and those of its level's
// global zone that none of its own replaces (same source, destination, amount source and
// transform).
std::vector<ModulatorRecord> zoneModulators (const std::optional<Zone>& global, const Zone& zone);

// Any thread. What a modulator that followsKey adds to its destination at key and velocity.
int32_t keyAmount (const ModulatorRecord& m, int key, int velocity);
} // namespace sf2
