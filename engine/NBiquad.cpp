#include "engine/NBiquad.h"

#include "engine/NDenormal.h"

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

void storeRelaxed (float& field, float value)
{
    std::atomic_ref<float> (field).store (value, std::memory_order_relaxed);
}

float loadRelaxed (const float& field)
{
    // The const is cast away only to form the atomic_ref; the field is not written.
    return std::atomic_ref<float> (const_cast<float&> (field)).load (std::memory_order_relaxed);
}
} // namespace

bool NBiquad::designCoefficients (int type, double cutoffHz, double sampleRate, double q, NBiquadCoefficients& out)
{
    if ((type != lowPass && type != highPass)
        || ! positiveFinite (cutoffHz) || ! positiveFinite (sampleRate) || ! positiveFinite (q))
        return false;

    const double cutoff = std::min (cutoffHz, highestCutoffRatio * sampleRate);
    const double w0 = 2.0 * std::numbers::pi * cutoff / sampleRate;
    const double cw = std::cos (w0);
    const double alpha = std::sin (w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;

    // With the cutoff at a quarter of the sample rate and Q 0.5, cw is about 0 and alpha 1, so a
    // low pass gets b0, b1, b2 = 0.25, 0.5, 0.25: gain 1 at 0 Hz.
    const double outer = type == lowPass ? (1.0 - cw) / 2.0 : (1.0 + cw) / 2.0;
    const double middle = type == lowPass ? 1.0 - cw : -(1.0 + cw);

    out.b0 = static_cast<float> (outer / a0);
    out.b1 = static_cast<float> (middle / a0);
    out.b2 = static_cast<float> (outer / a0);
    out.a1 = static_cast<float> (-2.0 * cw / a0);
    out.a2 = static_cast<float> ((1.0 - alpha) / a0);
    return true;
}

void NBiquad::design (int type, double cutoffHz, double sampleRate, double q, double /*gainDb*/)
{
    NBiquadCoefficients designed;
    if (designCoefficients (type, cutoffHz, sampleRate, q, designed))
        setCoefficients (designed);
}

void NBiquad::setCoefficients (const NBiquadCoefficients& c)
{
    // Each store is atomic by itself, not the set: another thread may see old and new values
    // mixed.
    storeRelaxed (b0, c.b0);
    storeRelaxed (b1, c.b1);
    storeRelaxed (b2, c.b2);
    storeRelaxed (a1, c.a1);
    storeRelaxed (a2, c.a2);
}

NBiquadCoefficients NBiquad::coefficients() const
{
    return { loadRelaxed (b0), loadRelaxed (b1), loadRelaxed (b2), loadRelaxed (a1), loadRelaxed (a2) };
}

float NBiquad::process (float x)
{
    // A decaying output comes to exact zeros, as the reverb's tail does, rather than
    // running on in the denormal range: silence after it is then at rest.
    const float y = flushDenormal (loadRelaxed (b0) * x + loadRelaxed (b1) * x1 + loadRelaxed (b2) * x2
                                   - loadRelaxed (a1) * y1 - loadRelaxed (a2) * y2);
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

bool NBiquad::isAtRest() const
{
    // Finite coefficients times zeros of either sign add up to a zero, which the flush
    // makes positive; an infinite one or one that is not a number makes no number.
    const auto finite = [] (const float& field) { return std::isfinite (loadRelaxed (field)); };
    return x1 == 0.0f && x2 == 0.0f && y1 == 0.0f && y2 == 0.0f && finite (b0) && finite (b1) && finite (b2) && finite (a1) && finite (a2);
}
