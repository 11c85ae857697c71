/*
 * Walks a list of raw meter pointers on a shared timer, which add and remove switch on and off as
 * the list fills and empties.
 */
#include "editor/RLevelMeterDriver.h"

#include "editor/RLevelMeter.h"

JUCE_IMPLEMENT_SINGLETON (RLevelMeterDriver)

RLevelMeterDriver::~RLevelMeterDriver()
{
    stopTimer();
    // From here getInstanceWithoutCreating gives null, which tells a meter destroyed later to skip
    // its removal.
    clearSingletonInstance();
}

RLevelMeterDriver& RLevelMeterDriver::instance()
{
    return *getInstance();
}

void RLevelMeterDriver::add (RLevelMeter* meter)
{
    const juce::ScopedLock sl (lock);
    meters.add (meter);
    if (meters.size() == 1)
        startTimer (tickMilliseconds);
}

void RLevelMeterDriver::remove (RLevelMeter* meter)
{
    const juce::ScopedLock sl (lock);
    meters.removeFirstMatchingValue (meter);
    if (meters.isEmpty())
        stopTimer();
}

int RLevelMeterDriver::meterCount() const
{
    const juce::ScopedLock sl (lock);
    return meters.size();
}

void RLevelMeterDriver::timerCallback()
{
    // This count goes stale if a meter is removed during the walk; juce::Array then gives null for
    // an index past the end.
    const int count = meterCount();
    for (int i = 0; i < count; ++i)
    {
        RLevelMeter* meter = nullptr;
        {
            const juce::ScopedLock sl (lock);
            meter = meters[i];
        }
        if (meter != nullptr)
            meter->fall();
    }
}
