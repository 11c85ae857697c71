#include "NSoundFontEnvelope.h"

#include <algorithm>
#include <cmath>

namespace sf2
{
namespace
{
constexpr double fallDecibels = 96.0;        // a SoundFont decay or release falls this far over its time
constexpr double releaseFloor = 0.5873016;   // the engine's release aims this far below silence
constexpr double releaseMatchDecibels = 40.0;
constexpr double decayMatchDecibels = 10.0;
// The note length whose level at its note-off the release is matched from: a sustained
// note has reached its sustain by then, a decaying one (cymbals) has fallen on its way.
constexpr double typicalNoteMilliseconds = 500.0;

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
} // namespace

EngineEnvelope engineEnvelope (const Region& r, int key, double playsMilliseconds)
{
    EngineEnvelope e;
    const double delay = milliseconds (r.values[delayVolEnv]);
    const double attack = delay + milliseconds (r.values[attackVolEnv]);
    const FontDecay font { scaledMilliseconds (r, holdVolEnv, keynumToVolEnvHold, key),
                           scaledMilliseconds (r, decayVolEnv, keynumToVolEnvDecay, key),
                           -fallDecibels * std::clamp (r.values[sustainVolEnv], 0, 1000) / 1000.0 };
    e.attackTime = static_cast<float> (attack);
    if (delay > 0.0)
        e.approximations.push_back ("delayVolEnv, taken into the attack");
    if (attack > delay)
        e.approximations.push_back ("attackVolEnv, the engine's curved attack over the same time");

    const bool endsInTheHold = playsMilliseconds >= 0.0 && font.hold >= playsMilliseconds - attack;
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

    // The release falls 96 dB over its time from the level at note-off, down to -96 dB; the
    // engine's, which falls the faster the lower it starts, meets it 40 dB below the level
    // it has itself at note-off (or where the font's ends, when sooner).
    const double release = milliseconds (r.values[releaseVolEnv]);
    if (release > 0.0)
    {
        const double sinceAttack = std::max (0.0, typicalNoteMilliseconds - attack);
        const double drop = std::clamp (fallDecibels + font.at (sinceAttack), 1.0, releaseMatchDecibels);
        const double start = engineLevel (e, sinceAttack);
        const double matchTime = release * drop / fallDecibels;
        e.releaseTime = static_cast<float> (matchTime / std::log ((start + releaseFloor) / (releaseFloor + start * gainOf (-drop))));
        e.approximations.push_back ("releaseVolEnv, the engine's release curve meeting the font's 40 dB down");
    }
    return e;
}
} // namespace sf2
