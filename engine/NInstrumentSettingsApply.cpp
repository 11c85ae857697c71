#include "engine/NInstrument.h"

#include "instrument/NBalance.h"
#include "engine/NSEDelegate.h"
#include "engine/NTables.h"
#include "instrument/NSettingsField.h"
#include "instrument/NZone.h"

#include <cmath>

void NInstrument::updateSettings()
{
    // The gain is one value, seen whole wherever it is read: it changes at once, and a
    // controller 11 the render executes later still replaces it.
    applyGainTarget();
    // The rest is several values that the render must not see half changed: it takes
    // them whole at the start of its next block.
    settingsMailbox.publish ([this] { return deriveSettings(); });

    if (auto* d = delegate.load())
        d->valuesChanged();
}

void NInstrument::applyGainTarget()
{
    // Two threads may set the volume at once (host automation and the panel). Whoever
    // stores a gain looks at the field again and follows a change it finds, so the last
    // gain stored is the field's value, never one a slower thread computed from an older
    // volume.
    float volume = loadField (settings.volume);
    for (;;)
    {
        const double gain = std::pow (10.0, volume / 20.0);
        gainTarget.store (gain < 1e-6 ? 0.0f : static_cast<float> (gain), std::memory_order_seq_cst);
        const float now = std::atomic_ref<float> (settings.volume).load (std::memory_order_seq_cst);
        if (now == volume || std::isnan (now))
            return;
        volume = now;
    }
}

NDerivedSettings NInstrument::deriveSettings() const
{
    NDerivedSettings derived;
    derived.balance = balanceGains (loadField (settings.pan));
    derived.lfoIncrement = lfo.incrementFor (loadField (settings.lfoRate));
    derived.lfoShape = loadField (settings.lfoShape);
    if (const int32_t filterType = loadField (settings.filterType); filterType > NFilterType::none)
    {
        // The designs count from the first filtering code; a code past them designs
        // nothing and the filter keeps its coefficients.
        static_assert (NFilterType::lowPass - NFilterType::lowPass == NBiquad::lowPass
                       && NFilterType::highPass - NFilterType::lowPass == NBiquad::highPass);
        const double cutoff = std::trunc (20.0 + 19980.0 * loadField (settings.filterCutoff));
        derived.filterDesigned
            = NBiquad::designCoefficients (filterType - NFilterType::lowPass, cutoff, getSampleRate(), 1.0, derived.filter) ? 1 : 0;
    }
    return derived;
}

void NInstrument::applyDerivedSettings (const NDerivedSettings& derived)
{
    panLeftGain.store (derived.balance.left, std::memory_order_relaxed);
    panRightGain.store (derived.balance.right, std::memory_order_relaxed);
    lfo.setIncrement (derived.lfoIncrement);
    // A rebuild for the shape the table already has would change nothing.
    if (derived.lfoShape != appliedLfoShape)
    {
        lfo.setShape (derived.lfoShape);
        appliedLfoShape = derived.lfoShape;
    }
    if (derived.filterDesigned != 0)
    {
        leftFilter.setCoefficients (derived.filter);
        rightFilter.setCoefficients (derived.filter);
    }
}

void NInstrument::takePublishedSettings()
{
    NDerivedSettings derived;
    if (settingsMailbox.takeNewer (takenSettings, derived))
        applyDerivedSettings (derived);
}

void NInstrument::applySettingsNow()
{
    applyGainTarget();
    // Published too, not only applied: a publisher at work on another thread may have read
    // the record before this controller wrote it, and its snapshot, taken at a later block,
    // would undo the change. The mailbox has that publisher derive again after it finishes.
    settingsMailbox.publish ([this] { return deriveSettings(); });
    NDerivedSettings derived;
    if (! settingsMailbox.takeNewer (takenSettings, derived))
        derived = deriveSettings();   // another publisher is writing the slot: apply at once anyway
    applyDerivedSettings (derived);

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
