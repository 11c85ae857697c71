#include "processor/CNSPParameter.h"

#include "editor/CControlNumbers.h"
#include "engine/NInstrument.h"
#include "instrument/NSettingsField.h"
#include "processor/CNSP.h"

#include <cmath>

namespace
{
// Host values this close to the field's are the field's own value coming back from the
// host (reported, then echoed through a host's float conversions): a millionth of the
// range, finer than any host control or automation resolves. Taking them would move the
// field by a rounding step and change what plays.
constexpr float ownValueTolerance = 1.0e-6f;

// The audio thread reads the reporting thread in valueChanged: no lock may hide there.
static_assert (std::atomic<std::thread::id>::is_always_lock_free);

struct ParameterInfo
{
    int number;
    const char* lv2Name;   // a Turtle name, stable: LV2 hosts store it with their sessions
    const char* name;
    const char* label;
    float minimum, maximum, defaultValue;
    float NInstrumentSettings::*field;
    float fieldScale;   // from the parameter's unit to the field's
};
} // namespace

CNSPParameter::CNSPParameter (NInstrument& instrument, const juce::String& id, int number, const juce::String& parameterName,
                              const juce::String& unitLabel, float minimum, float maximum, float defaultValue, float* field,
                              float scale)
    : juce::AudioParameterFloat (juce::ParameterID { id, 1 }, parameterName, juce::NormalisableRange<float> (minimum, maximum),
                                 defaultValue, juce::AudioParameterFloatAttributes().withLabel (unitLabel)),
      engine (instrument),
      target (field),
      fieldScale (scale)
{
    range.skew = static_cast<float> (controlNumbers::controlSkew (number));
}

CNSPParameter::~CNSPParameter() = default;

float CNSPParameter::fieldAsHostValue() const
{
    return convertTo0to1 (loadField (*target) / fieldScale);
}

void CNSPParameter::valueChanged (float newValue)
{
    // A report tells the host what the field holds; the field is never its target, also
    // when host automation has moved it since the report took its value.
    if (reportingThread.load (std::memory_order_relaxed) == std::this_thread::get_id())
        return;
    if (std::abs (convertTo0to1 (newValue) - fieldAsHostValue()) < ownValueTolerance)
        return;
    storeField (*target, newValue * fieldScale);
    // Ends in valuesChanged, which asks an open editor to read the fields again.
    engine.updateSettings();
}

void CNSPParameter::reportField()
{
    const float hostValue = fieldAsHostValue();
    if (std::abs (hostValue - convertTo0to1 (get())) < ownValueTolerance)
        return;
    reportingThread.store (std::this_thread::get_id(), std::memory_order_relaxed);
    setValueNotifyingHost (hostValue);
    reportingThread.store ({}, std::memory_order_relaxed);
}

void CNSPParameter::addAll (CNSP& processor, NInstrument& engine)
{
    using namespace controlNumbers::slider;
    using S = NInstrumentSettings;
    // The host shows glide in seconds; the engine and the panel keep milliseconds in the field.
    static constexpr ParameterInfo parameters[] = {
        { volume, "gain", "Gain", "dB", -60.0f, 6.0f, 0.0f, &S::volume, 1.0f },
        { pan, "pan", "Pan", "", -1.0f, 1.0f, 0.0f, &S::pan, 1.0f },
        { reverbAmount, "reverb", "Reverb", "", 0.0f, 1.0f, 0.0f, &S::reverbAmount, 1.0f },
        { glideTime, "glideTime", "Glide Time", "s", 0.0f, 1.0f, 0.0f, &S::glideTime, 1000.0f },
        { filterCutoff, "filterCutoff", "Filter Cutoff Frequency", "", 0.0f, 1.0f, 1.0f, &S::filterCutoff, 1.0f },
        { lfoRate, "lfoRate", "LFO Rate", "hz", 0.001f, 20.0f, 1.0f, &S::lfoRate, 1.0f },
        { lfoDepth, "lfoDepth", "LFO Depth", "", 0.0f, 1.0f, 1.0f, &S::lfoDepth, 1.0f },
    };
    // VST3 hosts store the decimal numbers; LV2 turns an ID into a name of its manifest,
    // where numbers are no names and collapse into one.
    const bool lv2 = processor.wrapperType == juce::AudioProcessor::wrapperType_LV2;

    auto group = std::make_unique<juce::AudioProcessorParameterGroup> ("instrument", "Instrument Parameters", "-");
    for (const auto& p : parameters)
        group->addChild (std::make_unique<CNSPParameter> (engine, lv2 ? juce::String (p.lv2Name) : juce::String (p.number), p.number,
                                                          p.name, p.label, p.minimum, p.maximum, p.defaultValue,
                                                          &(engine.settings.*p.field), p.fieldScale));
    processor.addParameterGroup (std::move (group));
}
