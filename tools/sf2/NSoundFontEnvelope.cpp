#include "NSoundFontEnvelope.h"

#include "tools/import/NEngineEnvelopeCurves.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sf2
{
namespace
{
constexpr double fallDecibels = 96.0;        // a SoundFont decay or release falls this far over its time
constexpr double releaseMatchDecibels = 40.0;
constexpr double decayMatchDecibels = 10.0;
// The note lengths, from note-on to note-off, whose levels at note-off the release is fitted
// from: a sustained note has reached its sustain by the shortest, a decaying one (cymbals)
// is on its way down, the lower the longer it is held.
constexpr double shortestNoteMilliseconds = 250.0;
constexpr double longestNoteMilliseconds = 1000.0;
constexpr int noteLengthSteps = 16;
// Notes that end this far under full level, nearly silent, are left out of the fit.
constexpr double quietestReleaseStartDecibels = -30.0;
// The release's 40 dB point may come this many times early or late without a note.
constexpr double releaseRatioReported = 1.33;

// Milliseconds of a time in timecents, the format's lowest time (-12000) and below as 0.
double milliseconds (int32_t timecents)
{
    if (timecents <= -12000)
        return 0.0;
    return 1000.0 * std::exp2 (std::min (timecents, 8000) / 1200.0);
}

double gainOf (double decibels)
{
    return std::pow (10.0, decibels / 20.0);
}

// Milliseconds of a time generator with its key-number scaling (timecents per key from 60) at key.
double scaledMilliseconds (const Region& r, Generator time, Generator perKey, int key)
{
    if (r.values[time] <= -12000)
        return 0.0;
    return milliseconds (r.values[time] + r.values[perKey] * (60 - key));
}

// The font's envelope in decibels, t milliseconds after its attack ends.
struct FontDecay
{
    double hold, decay, sustainDecibels;

    double at (double t) const
    {
        if (t <= hold)
            return 0.0;
        if (decay <= 0.0)
            return sustainDecibels;
        return std::max (sustainDecibels, -fallDecibels * (t - hold) / decay);
    }
};

// The engine's time constant for an exponential approach from 1 to sustain gain s that
// passes gain x after t milliseconds.
double approachTimeConstant (double t, double x, double s)
{
    return t / std::log ((1.0 - s) / (x - s));
}

// The level of the engine's envelope e t milliseconds after its attack ends.
double engineLevel (const EngineEnvelope& e, double t)
{
    if (e.sustainLevel >= 0.0f)
        return 1.0;
    const double sustain = gainOf (e.sustainLevel);
    if (e.decayTime <= 0.0f)
        return sustain;
    return sustain + (1.0 - sustain) * std::exp (-t / e.decayTime);
}

// The level of the engine's envelope e t milliseconds after note-on.
double engineLevelSinceNoteOn (const EngineEnvelope& e, double t)
{
    if (t >= e.attackTime)
        return engineLevel (e, t - e.attackTime);
    return std::min (1.0, importer::attackTarget * (1.0 - std::exp (-t / e.attackTime)));
}

// The font's level in decibels t milliseconds after note-on: silent in the delay, a straight
// line up in the attack, then the hold, decay and sustain.
double fontLevelSinceNoteOn (const FontDecay& font, double delay, double attack, double t)
{
    if (t <= delay)
        return -fallDecibels;
    if (t < delay + attack)
        return std::max (-fallDecibels, 20.0 * std::log10 ((t - delay) / attack));
    return font.at (t - delay - attack);
}

struct ReleaseFit
{
    double time;    // ms, the engine's release time
    double bound;   // the most its 40 dB point comes early or late, as a factor
};

// The engine's release time whose fall by 40 dB (or down to the font's floor, when nearer)
// from the level at note-off comes as many times early as late against the font's, over the
// note lengths that end while the font still sounds within 30 dB of full level. The font's
// release falls as fast from any level; the engine's falls the faster the lower it starts.
ReleaseFit releaseFit (const EngineEnvelope& e, const FontDecay& font, double delay, double attack, double release)
{
    // Notes released in the attack are left out: the level is then the attack's, not the envelope's.
    const double shortest = std::max (shortestNoteMilliseconds, delay + attack);
    const double longest = std::max (longestNoteMilliseconds, shortest);
    double lowest = 0.0, highest = 0.0;   // of the engine's time constants over the font's milliseconds
    for (int step = 0; step <= noteLengthSteps; ++step)
    {
        const double length = shortest * std::pow (longest / shortest, double (step) / noteLengthSteps);
        const double fontLevel = fontLevelSinceNoteOn (font, delay, attack, length);
        if (fontLevel < quietestReleaseStartDecibels && step > 0)
            break;
        const double drop = std::clamp (fallDecibels + fontLevel, 1.0, releaseMatchDecibels);
        const double ratio = importer::engineReleaseTime (engineLevelSinceNoteOn (e, length), drop) / (release * drop / fallDecibels);
        lowest = step == 0 ? ratio : std::min (lowest, ratio);
        highest = step == 0 ? ratio : std::max (highest, ratio);
    }
    return { 1.0 / std::sqrt (lowest * highest), std::sqrt (highest / lowest) };
}

std::string factor (double bound)
{
    char text[16];
    std::snprintf (text, sizeof text, "%.1f", std::ceil (bound * 10.0) / 10.0);
    return text;
}
} // namespace

EngineEnvelope engineEnvelope (const Region& r, int key, double playsMilliseconds)
{
    EngineEnvelope e;
    const double delay = milliseconds (r.values[delayVolEnv]);
    const double attack = milliseconds (r.values[attackVolEnv]);
    const FontDecay font { scaledMilliseconds (r, holdVolEnv, keynumToVolEnvHold, key),
                           scaledMilliseconds (r, decayVolEnv, keynumToVolEnvDecay, key),
                           -fallDecibels * std::clamp (r.values[sustainVolEnv], 0, 1000) / 1000.0 };
    // The font's attack is a straight line up; the engine's curve, over a longer time, keeps
    // within 1.53 dB of it.
    e.attackTime = static_cast<float> (delay + attack * importer::attackTimeShare());
    if (delay > 0.0)
        e.approximations.push_back ("delayVolEnv, taken into the attack");
    if (attack > 0.0)
        e.approximations.push_back ("attackVolEnv, the engine's curved attack within 1.53 dB of the font's line");

    const bool endsInTheHold = playsMilliseconds >= 0.0 && font.hold >= playsMilliseconds - delay - attack;
    if (font.sustainDecibels < 0.0 && ! endsInTheHold)
    {
        // Matched where the font's curve is 10 dB down (half way to a sustain above -20 dB):
        // the engine's falls from the start and cannot hold.
        const double match = std::max (font.sustainDecibels / 2.0, -decayMatchDecibels);
        const double matchTime = font.hold + font.decay * -match / fallDecibels;
        e.sustainLevel = static_cast<float> (font.sustainDecibels);
        e.decayTime = static_cast<float> (approachTimeConstant (matchTime, gainOf (match), gainOf (font.sustainDecibels)));
        if (font.hold > 0.0)
            e.approximations.push_back ("holdVolEnv, drawn into the decay");
        if (font.sustainDecibels > -fallDecibels && font.decay > 0.0)
            e.approximations.push_back ("decayVolEnv, an exponential approach to the sustain level");
    }

    const double release = milliseconds (r.values[releaseVolEnv]);
    if (release > 0.0)
    {
        const ReleaseFit fit = releaseFit (e, font, delay, attack, release);
        e.releaseTime = static_cast<float> (fit.time);
        if (fit.bound <= releaseRatioReported)
            e.approximations.push_back ("releaseVolEnv, the engine's release curve meeting the font's 40 dB down");
        else
            e.approximations.push_back ("releaseVolEnv after a decay still falling at note-off, its 40 dB point up to " + factor (fit.bound)
                                        + " times early or late after notes of 0.25 to 1 s");
    }
    return e;
}
} // namespace sf2
