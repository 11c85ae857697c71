#pragma once

#include <array>
#include <cstdint>

// The process-wide conversion tables of the engine. They are filled once when the
// library is loaded and never change, so every thread may read them.

// 4801 ratios, one per cent from -2400 to +2400: entry i = 2^((i - 2400) / 1200).
extern const std::array<float, 4801> PitchTable;

// 6001 gains, one per 0.01 dB from -60 to 0 dB: entry j = 10^((j - 6000) / 2000).
extern const std::array<float, 6001> GainTable;

// Velocity to 0..1 by curve: rows "Normal", "Weak", "Strong", indexed by velocity 0..127.
extern const std::array<std::array<float, 128>, 3> VelocityCurves;

// [any] The row that a velocityCurve setting selects; other codes select "Weak".
const std::array<float, 128>& velocityCurveRow (int32_t velocityCurve);

// [any] The frequency ratio of a number of semitones: from PitchTable (cents truncated
// toward zero) within -24..+24, computed outside.
float semitoneRatio (float semitones);

// [any] The linear gain of a number of decibels: from GainTable (0.01 dB truncated toward
// zero) within -60..0, computed outside.
float decibelGain (float decibels);
