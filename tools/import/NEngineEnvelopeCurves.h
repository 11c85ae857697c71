#pragma once

#include <cmath>

// The engine's attack and release curves as the importers fit other players' envelopes to
// them: both aim beyond their end points, the attack at attackTarget (reaching full level
// after one time constant, its time), the release at releaseFloorOffset below silence
// (reaching silence after one time constant from full level).
namespace importer
{
inline constexpr double attackTarget = 1.5873016;
inline constexpr double releaseFloorOffset = 0.5873016;

// [any] The engine's attack time, as a share of a straight-line attack's, that keeps the two
// as far apart in decibels either way: the engine's lies above the line at the start by
// attackTarget over the share, and below it at the line's end by attackTarget (1 - e^(-1/k));
// the share k = attackTarget^2 (1 - e^(-1/k)), found by iterating from 1 (1.33, 1.53 dB).
inline double attackTimeShare()
{
    double k = 1.0;
    for (int i = 0; i < 100; ++i)
        k = attackTarget * attackTarget * (1.0 - std::exp (-1.0 / k));
    return k;
}

// [any] Time, in the release's time constants, for the engine's release from level (linear,
// up to 1) to fall by fallDb decibels.
inline double engineReleaseTime (double level, double fallDb)
{
    return std::log ((level + releaseFloorOffset) / (level * std::pow (10.0, -fallDb / 20.0) + releaseFloorOffset));
}
}   // namespace importer
