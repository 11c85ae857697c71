#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class RLevelMeter;

// The one timer of the process that lets every level meter fall: each 50 ms tick lowers
// each live meter by 1 dB. It runs only while some meter exists. Message thread.
class RLevelMeterDriver : public juce::Timer,
                          public juce::DeletedAtShutdown
{
public:
    static constexpr int tickMilliseconds = 50;

    ~RLevelMeterDriver() override;

    // Message thread; allocates on first use. The process's driver.
    static RLevelMeterDriver& instance();

    // Message thread. Registration of a new meter (starting the timer for the first
    // one) and removal of a destroyed one (stopping it after the last one).
    void add (RLevelMeter* meter);
    void remove (RLevelMeter* meter);

    int meterCount() const;

    // Message thread: one fall step for every meter.
    void timerCallback() override;

    JUCE_DECLARE_SINGLETON (RLevelMeterDriver, false)

private:
    RLevelMeterDriver() = default;

    // Meters come and go while the timer walks the list; the lock is held only to read
    // the count and each entry, never while a meter repaints.
    juce::CriticalSection lock;
    juce::Array<RLevelMeter*> meters;
};
