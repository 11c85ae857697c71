#pragma once

#include "NSoundFontPreset.h"

#include <string>
#include <vector>

// The volume envelope of a region (delay, attack, hold, decay, sustain and release, the
// key-number scalings of hold and decay) expressed through the engine's four stages, so that
// the level over time follows a SoundFont player's: its decay and release fall linearly in
// decibels, 96 dB over their times, its sustain counts 1000 cB as those 96 dB; the engine's
// decay approaches its sustain exponentially and its release reaches silence at its time.
namespace sf2
{
struct EngineEnvelope
{
    float attackTime = 0;     // ms
    float decayTime = 0;      // ms, the engine's time constant
    float sustainLevel = 0;   // dB
    float releaseTime = 0;    // ms, the engine's time to silence from full level
    std::vector<std::string> approximations;   // what plays differently, one kind each
};

// Any thread; allocates. The envelope of region r played at key (the scalings by key number
// are taken there: zones they change play one key each); playsMilliseconds is how long its
// sample plays to its end at that key, or a negative value when it loops and never ends.
EngineEnvelope engineEnvelope (const Region& r, int key, double playsMilliseconds);
} // namespace sf2
