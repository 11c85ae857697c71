#include "engine/NInstrument.h"

#include "engine/NBalance.h"
#include "engine/NSEDelegate.h"
#include "engine/NTables.h"
#include "instrument/NSettingsField.h"
#include "instrument/NZone.h"

#include <cmath>

void NInstrument::updateSettings()
{
    const double gain = std::pow (10.0, loadField (settings.volume) / 20.0);
    gainTarget.store (gain < 1e-6 ? 0.0f : static_cast<float> (gain), std::memory_order_relaxed);

    const NBalance balance = balanceGains (loadField (settings.pan));
    panLeftGain.store (balance.left, std::memory_order_relaxed);
    panRightGain.store (balance.right, std::memory_order_relaxed);

    lfo.setRate (loadField (settings.lfoRate));
    lfo.setShape (loadField (settings.lfoShape));

    if (const int32_t filterType = loadField (settings.filterType); filterType > 0)
    {
        const double cutoff = std::trunc (20.0 + 19980.0 * loadField (settings.filterCutoff));
        leftFilter.design (filterType - 1, cutoff, getSampleRate(), 1.0);
        rightFilter.design (filterType - 1, cutoff, getSampleRate(), 1.0);
    }

    if (auto* d = delegate.load())
        d->valuesChanged();
}

void NInstrument::recomputeGroup (NGroup& group)
{
    for (int i = 0; i < group.zoneCount(); ++i)
        group.zoneAt (i)->recomputeZone();
}

void NInstrument::setSampleRate (float rate)
{
    sampleRate.store (rate, std::memory_order_relaxed);
    lfo.setSampleRate (rate);
    if (isBusy())
        return;
    for (auto& group : groups)
        recomputeGroup (*group);
}

void NInstrument::setPitchBend (float position)
{
    pitchBend.store (position, std::memory_order_relaxed);
    pitchBendRatio.store (semitoneRatio (static_cast<float> (getPitchBendRange()) * position), std::memory_order_relaxed);
}
