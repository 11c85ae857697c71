#include "NSfzEnvelope.h"

#include "tools/import/NEngineEnvelopeCurves.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace sfz
{
namespace
{
// Levels below this count as silence when curves are compared.
constexpr double floorDb = -60.0;

double decibels (double level)
{
    return std::max (floorDb, 20.0 * std::log10 (std::max (level, 1e-12)));
}

// The engine's release takes its shape from the level it starts at. It is fitted to start at
// the sustain level when that is this or higher: note-offs come in the sustain.
constexpr double lowestReleaseStart = 0.1;

// A decay towards a lower level is mostly cut short by the note-off, anywhere down to this
// level; the release is fitted to every start from there to full level.
constexpr double lowestDecayingReleaseStart = 0.316;   // -10 dB

// Time, as a fraction of the release time, for SFZ's release to fall by the decibels.
double sfzReleaseTime (double fallDb)
{
    return fallDb / 20.0 * std::log (10.0) / sfzTimeConstantsPerStage;
}

struct ReleaseFit
{
    double scale = 1.0;    // the engine's release time over SFZ's
    double factor = 1.0;   // the most the -20 and -40 dB points are late or early
};

// The release time whose -20 and -40 dB points, after note-offs at levels from low to high,
// lie closest to SFZ's as a factor either way. Each point's factor is the scale times a ratio
// of the level's, so the worst is least when the largest and smallest ratios lie as far from
// 1 either way.
ReleaseFit releaseFit (double lowLevel, double highLevel)
{
    constexpr int steps = 50;
    double lowest = INFINITY, highest = 0.0;
    for (int i = 0; i <= steps; ++i)
    {
        const double level = lowLevel * std::pow (highLevel / lowLevel, double (i) / steps);
        for (const double fallDb : { 20.0, 40.0 })
        {
            const double ratio = importer::engineReleaseTime (level, fallDb) / sfzReleaseTime (fallDb);
            lowest = std::min (lowest, ratio);
            highest = std::max (highest, ratio);
        }
    }
    return { 1.0 / std::sqrt (lowest * highest), std::sqrt (highest / lowest) };
}

const ReleaseFit decayingReleaseFit = releaseFit (lowestDecayingReleaseStart, 1.0);

// SFZ's level after the attack: the hold, then the fall to the sustain level.
double sfzLevel (const AmpEnvelope& e, double sustain, double t)
{
    if (t < e.hold)
        return 1.0;
    if (e.decay <= 0.0)
        return sustain;
    return std::max (sustain, std::exp (-sfzTimeConstantsPerStage * (t - e.hold) / e.decay));
}

// The largest difference in decibels between SFZ's level and the engine's decay with the time
// constant, over 0 to horizon seconds.
double decayError (const AmpEnvelope& e, double sustain, double timeConstant, double horizon)
{
    constexpr int points = 256;
    double worst = 0.0;
    for (int i = 0; i < points; ++i)
    {
        const double t = horizon * i / (points - 1);
        const double engine = sustain + (1.0 - sustain) * std::exp (-t / timeConstant);
        worst = std::max (worst, std::abs (decibels (engine) - decibels (sfzLevel (e, sustain, t))));
    }
    return worst;
}

// The time constant (seconds) whose decay keeps closest to SFZ's: a scan over a wide range,
// then a golden-section search around the best of it.
double fittedTimeConstant (const AmpEnvelope& e, double sustain, double horizon)
{
    const auto error = [&] (double logTime) { return decayError (e, sustain, std::exp (logTime), horizon); };
    const double low = std::log (1e-4), high = std::log (1e3);
    constexpr int scanSteps = 32;
    const double step = (high - low) / scanSteps;
    double best = low, bestError = error (low);
    for (int i = 1; i <= scanSteps; ++i)
        if (const double e2 = error (low + i * step); e2 < bestError)
            std::tie (best, bestError) = std::pair (low + i * step, e2);
    const double ratio = (std::sqrt (5.0) - 1.0) / 2.0;
    double a = best - step, b = best + step;
    double c = b - ratio * (b - a), d = a + ratio * (b - a);
    double errorC = error (c), errorD = error (d);
    for (int i = 0; i < 40; ++i)
    {
        if (errorC < errorD)
        {
            b = d;
            d = c;
            errorD = errorC;
            c = b - ratio * (b - a);
            errorC = error (c);
        }
        else
        {
            a = c;
            c = d;
            errorC = errorD;
            d = a + ratio * (b - a);
            errorD = error (d);
        }
    }
    return std::exp ((a + b) / 2.0);
}
} // namespace

EngineEnvelope engineEnvelope (const AmpEnvelope& sfz, std::optional<double> soundSeconds)
{
    EngineEnvelope result;
    result.attackMs = static_cast<float> (1000.0 * sfz.attack * importer::attackTimeShare());
    const double sustain = std::clamp (sfz.sustain, 0.0, 100.0) / 100.0;
    result.releaseFromDecay = sustain < lowestReleaseStart;
    const double scale = result.releaseFromDecay ? decayingReleaseFit.scale : releaseFit (std::min (sustain, 1.0), std::min (sustain, 1.0)).scale;
    result.releaseMs = static_cast<float> (1000.0 * sfz.release * scale);

    // Time after the attack until SFZ's level stops changing (at the sustain, or silence).
    const double settles = sfz.hold + (sfz.decay > 0.0 ? sfz.decay * std::log (1.0 / std::max (sustain, 1e-3)) / sfzTimeConstantsPerStage : 0.0);
    double horizon = 2.0 * settles;
    if (soundSeconds)
        horizon = std::min (horizon, *soundSeconds - sfz.attack);
    if (sustain >= 1.0 || (soundSeconds && horizon <= sfz.hold))
        return result;   // full level for as long as the sound lasts

    result.sustainDb = sustain > 0.0 ? static_cast<float> (20.0 * std::log10 (sustain)) : -144.0f;
    if (settles <= 0.0)
        return result;   // at the sustain level straight after the attack, as the engine's shortest decay
    const double timeConstant = fittedTimeConstant (sfz, sustain, horizon);
    result.decayMs = static_cast<float> (1000.0 * timeConstant);
    result.decayErrorDb = decayError (sfz, sustain, timeConstant, horizon);
    return result;
}

double releaseTimeFactor()
{
    double worst = 1.0;
    for (double level = lowestReleaseStart; level <= 1.0; level += 0.01)
        worst = std::max (worst, releaseFit (level, level).factor);
    return worst;
}

double decayingReleaseTimeFactor()
{
    return decayingReleaseFit.factor;
}
} // namespace sfz
