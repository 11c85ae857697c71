#pragma once

#include <cstdint>

// The level and pan laws of SoundFont players, expressed through a zone's volume and pan.
namespace sf2
{
// Any thread. Decibels of initialAttenuation (centibels), at the 0.4 of its value that
// FluidSynth applies and fonts are voiced for.
float attenuationDecibels (int32_t centibels);

// Any thread. Whether a zone's filter, at cutoffCents, lies above the sound (at the format's
// top cutoff, 13500 cents, FluidSynth holds it at 0.45 of the sample rate): its resonance
// peak is then out of hearing and what is heard of it is the level it takes off.
bool filterAboveTheSound (int32_t cutoffCents);

// Any thread. Decibels FluidSynth takes off the level of a zone whose filter has a resonance
// of centibels, against a zone without one: half the resonance peak's height, as the format
// asks (the filter's gain is the inverse square root of its linear Q).
float resonanceDecibels (int32_t centibels);

struct EngineSides
{
    float volume = 0;   // dB, added to the zone's
    float pan = 0;      // the zone's pan, -1..+1
};

// Any thread. The zone volume and pan that play the left channel at the left gain of
// leftPan and the right channel at the right gain of rightPan (equal power: the cosine and
// sine of the pan's quarter turn, -500..+500); a mono zone passes its pan twice, so a centred
// one plays 3 dB down on each side.
EngineSides engineSides (int32_t leftPan, int32_t rightPan);
} // namespace sf2
