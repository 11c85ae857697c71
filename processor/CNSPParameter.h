#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

class CNSP;
class NInstrument;

// A host parameter bound to one float field of the engine's instrument settings. A change
// from the host is written into the field and the engine recomputes what depends on it;
// the panel edits the same fields directly, and the processor then reports the fields to
// the host through reportField. The parameter's ID is its control number; in an LV2 host,
// whose parameter addresses must be names, its name in the LV2 manifest.
class CNSPParameter final : public juce::AudioParameterFloat
{
public:
    // [message; allocates] A continuous range from minimum to maximum with the skew of the
    // panel's knob of the same number (0.2 for glide time and filter cutoff), which changes
    // only the mapping of the host's normalised value, not the default. fieldScale converts
    // the parameter's unit to the field's.
    CNSPParameter (NInstrument& engine, const juce::String& id, int number, const juce::String& parameterName,
                   const juce::String& unitLabel, float minimum, float maximum, float defaultValue, float* target,
                   float fieldScale = 1.0f);
    ~CNSPParameter() override;   // [message]

    // [message; allocates] Once, at the end of the processor's constructor: the seven
    // parameters of its engine in their host order, as the group "instrument".
    static void addAll (CNSP& processor, NInstrument& engine);

    // [any] The field's value as the host sees it, 0 to 1: a field beyond the range shows
    // as the nearest end.
    float fieldAsHostValue() const;
    // [message] Tells the host the field's value, read as it is told, when the host's value
    // differs, without writing the field: what plays stays as it is, and a host change
    // made since an earlier look at the field is never told back as the older value.
    void reportField();

private:
    // [any] The audio thread calls it for host automation, the message thread for the
    // host's own controls; no allocation, no lock: the field is written as the panel
    // writes it, without a guard.
    void valueChanged (float newValue) override;

    NInstrument& engine;
    float* const target;
    const float fieldScale;
    // The thread telling the host a value, whose own valueChanged is that report's echo.
    std::atomic<std::thread::id> reportingThread {};
};
