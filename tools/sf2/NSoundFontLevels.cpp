#include "NSoundFontLevels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sf2
{
namespace
{
double quarterTurn (int32_t pan)
{
    return (std::clamp (pan, -500, 500) + 500) / 1000.0 * std::numbers::pi / 2.0;
}
} // namespace

float attenuationDecibels (int32_t centibels)
{
    return -0.4f * static_cast<float> (std::clamp (centibels, 0, 1440)) / 10.0f;
}

bool filterAboveTheSound (int32_t cutoffCents)
{
    return cutoffCents >= 13500;
}

float resonanceDecibels (int32_t centibels)
{
    return -static_cast<float> (std::clamp (centibels, 0, 960)) / 20.0f;
}

EngineSides engineSides (int32_t leftPan, int32_t rightPan)
{
    const double left = std::cos (quarterTurn (leftPan));
    const double right = std::sin (quarterTurn (rightPan));
    const double louder = std::max (left, right);
    if (louder <= 0.0)
        return { -144.0f, 0.0f };
    // The engine plays the louder side at the zone's gain and lowers the other by |pan|.
    const double pan = left >= right ? right / left - 1.0 : 1.0 - left / right;
    return { static_cast<float> (20.0 * std::log10 (louder)), static_cast<float> (pan) };
}
} // namespace sf2
