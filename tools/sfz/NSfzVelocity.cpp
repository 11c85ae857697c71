#include "NSfzVelocity.h"

#include "engine/NTables.h"
#include "instrument/NInstrumentSettings.h"

#include <algorithm>
#include <cmath>

namespace sfz
{
namespace
{
// The fit holds for the velocities SFZ plays down to this level; only a full tracking goes
// further, to velocities that play 24 dB and more below the loudest, where the model's curve
// meets SFZ's none the less within 2 dB down to velocity 20.
constexpr double fittedDownToDb = -24.0;
constexpr int widestRange = 96;
} // namespace

double sfzVelocityDecibels (double veltrackPercent, int velocity)
{
    const double tracking = std::clamp (veltrackPercent, 0.0, 100.0) / 100.0;
    const double x = std::clamp (velocity, 0, 127) / 127.0;
    return 20.0 * std::log10 (std::max (1e-12, 1.0 - tracking + tracking * x * x));
}

VelocityMapping velocityMapping (double veltrackPercent)
{
    VelocityMapping best;
    best.errorDb = INFINITY;
    for (int32_t curve = NVelocityCurve::normal; curve <= NVelocityCurve::strong; ++curve)
    {
        const auto& row = velocityCurveRow (curve);
        for (int32_t low = -widestRange; low <= -1; ++low)
        {
            // The engine's gain with velocityRangeHigh 0: low + curve x |low| decibels.
            double worst = 0.0;
            for (int v = 1; v <= 127; ++v)
                if (const double wanted = sfzVelocityDecibels (veltrackPercent, v); wanted >= fittedDownToDb)
                    worst = std::max (worst, std::abs (low * (1.0 - double { row[static_cast<size_t> (v)] }) - wanted));
            if (worst < best.errorDb)
                best = { curve, low, worst };
        }
    }
    return best;
}
} // namespace sfz
