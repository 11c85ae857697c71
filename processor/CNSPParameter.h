#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class CNSP;
class NInstrument;

// A host parameter bound to one float field of the engine's instrument settings. A change
// from the host is written into the field and the engine recomputes what depends on it;
// the panel edits the same fields directly. The parameter's ID is its control number.
class CNSPParameter final : public juce::AudioParameterFloat
{
public:
    // [message; allocates] A continuous range from minimum to maximum with the skew of the
    // panel's knob of the same number (0.2 for glide time and filter cutoff), which changes
    // only the mapping of the host's normalised value, not the default. fieldScale converts
    // the parameter's unit to the field's.
    CNSPParameter (NInstrument& engine, int number, const juce::String& parameterName, const juce::String& unitLabel, float minimum,
                   float maximum, float defaultValue, float* target, float fieldScale = 1.0f);
    ~CNSPParameter() override;   // [message]

    // [message; allocates] Once, at the end of the processor's constructor: the seven
    // parameters of its engine in their host order, as the group "instrument".
    static void addAll (CNSP& processor, NInstrument& engine);

private:
    // [any] The audio thread calls it for host automation, the message thread for the
    // host's own controls; no allocation, no lock: the field is written as the panel
    // writes it, without a guard.
    void valueChanged (float newValue) override;

    NInstrument& engine;
    float* const target;
    const float fieldScale;
};
