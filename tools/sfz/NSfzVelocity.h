#pragma once

#include "instrument/NInstrumentSettings.h"

#include <cstdint>

namespace sfz
{
// SFZ's gain in decibels at a velocity for an amp_veltrack in percent from 0 to 100: the
// gain falls from 1 at velocity 127 along the square of the velocity, by the tracking's share,
// to 1 - tracking at velocity 0.
double sfzVelocityDecibels (double veltrackPercent, int velocity);

// The instrument's velocity settings (velocityCurve, velocityRangeLow with velocityRangeHigh
// 0) that keep closest to SFZ's curve over the velocities it plays above -24 dB, and the
// largest difference there.
struct VelocityMapping
{
    int32_t curve = NVelocityCurve::normal;
    int32_t rangeLow = -48;
    double errorDb = 0.0;
};

VelocityMapping velocityMapping (double veltrackPercent);
} // namespace sfz
