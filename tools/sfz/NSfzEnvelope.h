#pragma once

#include <compare>
#include <optional>

namespace sfz
{
// Level differences from SFZ's curves up to this many decibels, about the smallest change of
// loudness a listener notices between two notes, are not listed as playing differently.
constexpr double unlistedLevelDifferenceDb = 2.0;

// The amplifier envelope a region gives, in the opcodes' units: seconds, sustain in percent.
struct AmpEnvelope
{
    double delay = 0.0;
    double attack = 0.0;
    double hold = 0.0;
    double decay = 0.0;
    double sustain = 100.0;
    double release = 0.001;

    auto operator<=> (const AmpEnvelope&) const = default;
};

// The same envelope on the engine's stages, in the zone's units (milliseconds, decibels), and
// how far the engine's curves stray from SFZ's.
struct EngineEnvelope
{
    float attackMs = 0.0f;
    float decayMs = 0.0f;
    float sustainDb = 0.0f;
    float releaseMs = 0.0f;
    double decayErrorDb = 0.0;   // the largest level difference over the hold and decay, above -60 dB
    bool releaseFromDecay = false;   // the release is fitted to note-offs in a decay towards silence
};

// SFZ players fall by this many time constants over a decay or release time, multiplying
// the level by a fixed step each sample: the format's documentation gives the curve with 8
// for one player, sfizz falls 20 and 40 dB of a 0.6 s release in 148 and 300 ms, which is 9.2.
constexpr double sfzTimeConstantsPerStage = 9.21;

// Maps the envelope onto the engine's: the attack keeps within 1.53 dB of SFZ's; the
// decay time constant (the engine has no hold) is the one whose exponential approach to the
// sustain level keeps closest, in decibels, to SFZ's hold then fall, over the time the sound
// lasts (soundSeconds; none when it loops), so a hold longer than the sound plays it whole;
// the release time puts SFZ's -20 and -40 dB points, after a note-off at the sustain level,
// within the same factor either way (releaseTimeFactor), or, below a sustain of 10 %, after
// note-offs from full level to -10 dB in the decay (decayingReleaseTimeFactor).
EngineEnvelope engineEnvelope (const AmpEnvelope& sfz, std::optional<double> soundSeconds);

// The most the engine's release is late at -20 dB and early at -40 dB, as a factor on SFZ's
// times, for any sustain level of 10 % or more.
double releaseTimeFactor();

// The most the engine's release is late or early at -20 and -40 dB after a decay towards a
// sustain below 10 %, for note-offs from full level down to -10 dB.
double decayingReleaseTimeFactor();
} // namespace sfz
