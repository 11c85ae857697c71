#include "engine/NBiquad.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace
{
constexpr double highestCutoffRatio = 0.49;

bool positiveFinite (double value)
{
    return std::isfinite (value) && value > 0.0;
}

void storeRelaxed (float& field, double value)
{
    std::atomic_ref<float> (field).store (static_cast<float> (value), std::memory_order_relaxed);
}

float loadRelaxed (float& field)
{
    return std::atomic_ref<float> (field).load (std::memory_order_relaxed);
}
} // namespace

void NBiquad::design (int type, double cutoffHz, double sampleRate, double q, double /*gainDb*/)
{
    if ((type != lowPass && type != highPass)
        || ! positiveFinite (cutoffHz) || ! positiveFinite (sampleRate) || ! positiveFinite (q))
        return;

    const double cutoff = std::min (cutoffHz, highestCutoffRatio * sampleRate);
    const double w0 = 2.0 * std::numbers::pi * cutoff / sampleRate;
    const double cw = std::cos (w0);
    const double alpha = std::sin (w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;

    const double outer = type == lowPass ? (1.0 - cw) / 2.0 : (1.0 + cw) / 2.0;
    const double middle = type == lowPass ? 1.0 - cw : -(1.0 + cw);

    storeRelaxed (b0, outer / a0);
    storeRelaxed (b1, middle / a0);
    storeRelaxed (b2, outer / a0);
    storeRelaxed (a1, -2.0 * cw / a0);
    storeRelaxed (a2, (1.0 - alpha) / a0);
}

float NBiquad::process (float x)
{
    const float y = loadRelaxed (b0) * x + loadRelaxed (b1) * x1 + loadRelaxed (b2) * x2
                  - loadRelaxed (a1) * y1 - loadRelaxed (a2) * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}
