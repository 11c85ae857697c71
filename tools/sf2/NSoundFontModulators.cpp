#include "NSoundFontModulators.h"

#include <algorithm>
#include <cmath>

namespace sf2
{
namespace
{
constexpr uint16_t velocitySource = 2, keyNumberSource = 3;   // general controllers, note-on velocity and key number
constexpr uint16_t controllerFlag = 0x80, negativeFlag = 0x100, bipolarFlag = 0x200;
constexpr uint16_t absoluteValueTransform = 2;

bool keyedDestination (uint16_t g)
{
    switch (g)
    {
        case pan: case delayVolEnv: case attackVolEnv: case holdVolEnv: case decayVolEnv: case sustainVolEnv:
        case releaseVolEnv: case initialAttenuation:
            return true;
        default:
            return false;
    }
}

bool sameKind (const ModulatorRecord& a, const ModulatorRecord& b)
{
    return a.source == b.source && a.destination == b.destination && a.amountSource == b.amountSource && a.transform == b.transform;
}

bool linearOf (uint16_t source, uint16_t controller)
{
    return (source & 0x7F) == controller && (source & controllerFlag) == 0 && (source >> 10) == 0;
}

// The value of a linear source (0..127) mapped by its direction and polarity.
double mapped (uint16_t source, int value)
{
    double x = std::clamp (value, 0, 127) / 128.0;
    if ((source & negativeFlag) != 0)
        x = 1.0 - x;
    if ((source & bipolarFlag) != 0)
        x = 2.0 * x - 1.0;
    return x;
}
} // namespace

bool followsKey (const ModulatorRecord& m)
{
    return linearOf (m.source, keyNumberSource) && (m.amountSource == 0 || linearOf (m.amountSource, velocitySource))
           && (m.transform == 0 || m.transform == absoluteValueTransform) && keyedDestination (m.destination);
}

bool scaledByVelocity (const ModulatorRecord& m)
{
    return m.amountSource != 0;
}

std::vector<ModulatorRecord> zoneModulators (const std::optional<Zone>& global, const Zone& zone)
{
    std::vector<ModulatorRecord> modulators = zone.modulators;
    if (global)
        for (const auto& m : global->modulators)
            if (std::none_of (zone.modulators.begin(), zone.modulators.end(), [&] (const ModulatorRecord& own) { return sameKind (own, m); }))
                modulators.push_back (m);
    return modulators;
}

int32_t keyAmount (const ModulatorRecord& m, int key, int velocity)
{
    double value = m.amount * mapped (m.source, key) * (scaledByVelocity (m) ? mapped (m.amountSource, velocity) : 1.0);
    if (m.transform == absoluteValueTransform)
        value = std::abs (value);
    return static_cast<int32_t> (std::lround (value));
}
} // namespace sf2
