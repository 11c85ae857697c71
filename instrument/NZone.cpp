#include "instrument/NZone.h"

#include "engine/NBalance.h"
#include "engine/NInstrument.h"
#include "instrument/NGroup.h"
#include "instrument/NSettingsField.h"

#include <algorithm>
#include <cmath>

namespace
{
// The group values that shape a zone; a zone without a group takes the neutral ones.
struct GroupShaping
{
    float attackScale = 1.0f;
    float decayScale = 1.0f;
    float sustainScale = 1.0f;
    float releaseScale = 1.0f;
    float groupVolume = 0.0f;
    float groupPan = 0.0f;
};

GroupShaping shapingOf (const NGroup* group)
{
    if (group == nullptr)
        return {};
    const auto& s = group->settings;
    return { loadField (s.attackScale), loadField (s.decayScale), loadField (s.sustainScale),
             loadField (s.releaseScale), loadField (s.groupVolume), loadField (s.groupPan) };
}

// 1 - e^(-1 / samples) for a time constant in milliseconds, or `otherwise` for times <= 0.
float envelopeCoefficient (double milliseconds, double sampleRate, float otherwise)
{
    if (milliseconds <= 0.0)
        return otherwise;
    return static_cast<float> (1.0 - std::exp (-1.0 / (milliseconds * sampleRate / 1000.0)));
}
}

NZone::NZone (NInstrument& owner)
    : instrument (owner)
{
}

NZone::~NZone()
{
    instrument.stopAllVoicesNow();
}

void NZone::recomputeZone()
{
    const GroupShaping g = shapingOf (group);
    const double sampleRate = instrument.getSampleRate();

    const double attack = g.attackScale * settings.attackTime;
    double decay = g.decayScale * settings.decayTime;
    double release = g.releaseScale * settings.releaseTime;

    const double sustainDb = std::min (0.0, settings.sustainLevel + (g.sustainScale - 1.0) * 30.0);
    if (sustainDb < 0.0 && decay == 0.0)
        decay = 1.0;
    if (release <= 0.0 && settings.loopMode != 1)
        release = 1.0;

    attackCoefficient.store (envelopeCoefficient (attack, sampleRate, 1.0f), std::memory_order_relaxed);
    decayCoefficient.store (envelopeCoefficient (decay, sampleRate, 0.0f), std::memory_order_relaxed);
    releaseCoefficient.store (envelopeCoefficient (release, sampleRate, 0.0f), std::memory_order_relaxed);
    sustainGain.store (static_cast<float> (std::pow (10.0, sustainDb / 20.0)), std::memory_order_relaxed);

    const double gain = g.groupVolume <= -30.0f ? 0.0 : std::pow (10.0, (g.groupVolume + settings.zoneVolume) / 20.0);
    zoneGain.store (static_cast<float> (gain), std::memory_order_relaxed);

    const NBalance balance = balanceGains (std::clamp (settings.zonePan + g.groupPan, -1.0f, 1.0f));
    leftPanGain.store (balance.left, std::memory_order_relaxed);
    rightPanGain.store (balance.right, std::memory_order_relaxed);
}
