#pragma once

#include "instrument/NZoneSettings.h"

#include <atomic>

class NGroup;
class NInstrument;

// One sample placed in a group: its settings record and the values derived from it and
// from its group's settings, which the voices read on every sample.
class NZone
{
public:
    // Loader thread. An empty zone of the instrument: record zeroed, no group, not loaded.
    explicit NZone (NInstrument& owner);

    // Loader thread, audio stopped. Stops every sounding voice of the instrument first,
    // so no voice keeps reading the zone.
    ~NZone();

    NZone (const NZone&) = delete;
    NZone& operator= (const NZone&) = delete;

    // Any thread, no allocation, no lock. Recomputes the derived values from the record,
    // the group's scales, volume and pan and the engine's sample rate; each value is
    // written whole, so a voice may see some old and some new values for a sample.
    void recomputeZone();

    NZoneSettings settings {};

    // Derived values: written by recomputeZone, read by the voices on the audio thread.
    std::atomic<float> attackCoefficient { 0.0f };
    std::atomic<float> decayCoefficient { 0.0f };
    std::atomic<float> releaseCoefficient { 0.0f };
    std::atomic<float> sustainGain { 0.0f };
    std::atomic<float> leftPanGain { 0.0f };
    std::atomic<float> rightPanGain { 0.0f };
    std::atomic<float> zoneGain { 0.0f };

    NInstrument& instrument;
    NGroup* group = nullptr;   // set by NGroup::addZone
    bool loaded = false;
};
