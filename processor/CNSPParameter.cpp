/*
 * Ties host parameters to float fields of the engine's settings. At start-up addAll creates each
 * parameter with the address of its field and hands the group to the processor. After that a host
 * change arrives in valueChanged, which stores the scaled value and has the engine recompute. The
 * parameters keep a reference and a raw pointer into the engine, so it must outlive them.
 */
#include "processor/CNSPParameter.h"

#include "editor/CControlNumbers.h"
#include "engine/NInstrument.h"
#include "instrument/NSettingsField.h"
#include "processor/CNSP.h"

// Does not write the field: the settings keep the value they have until the first valueChanged.
CNSPParameter::CNSPParameter (NInstrument& instrument, int number, const juce::String& parameterName, const juce::String& unitLabel,
                              float minimum, float maximum, float defaultValue, float* field, float scale)
    : juce::AudioParameterFloat (juce::ParameterID { juce::String (number), 1 }, parameterName,
                                 juce::NormalisableRange<float> (minimum, maximum), defaultValue,
                                 juce::AudioParameterFloatAttributes().withLabel (unitLabel)),
      engine (instrument),
      target (field),
      fieldScale (scale)
{
    // Skew bends the host's 0 to 1 position. With 0.2 for glide time, position 0.5 gives 0.5^5 =
    // 0.03125 s, which is stored as 31.25 ms.
    range.skew = static_cast<float> (controlNumbers::controlSkew (number));
}

CNSPParameter::~CNSPParameter() = default;

void CNSPParameter::valueChanged (float newValue)
{
    // newValue is in the parameter's unit, not normalised: a glide time of 0.25 s is stored as
    // 250. The store comes first because updateSettings works from the fields.
    storeField (*target, newValue * fieldScale);
    // Ends in valuesChanged, which asks an open editor to read the fields again.
    engine.updateSettings();
}

void CNSPParameter::addAll (CNSP& processor, NInstrument& engine)
{
    using namespace controlNumbers::slider;
    auto& s = engine.settings;
    auto group = std::make_unique<juce::AudioProcessorParameterGroup> ("instrument", "Instrument Parameters", "-");
    group->addChild (std::make_unique<CNSPParameter> (engine, volume, "Gain", "dB", -60.0f, 6.0f, 0.0f, &s.volume));
    group->addChild (std::make_unique<CNSPParameter> (engine, pan, "Pan", "", -1.0f, 1.0f, 0.0f, &s.pan));
    group->addChild (std::make_unique<CNSPParameter> (engine, reverbAmount, "Reverb", "", 0.0f, 1.0f, 0.0f, &s.reverbAmount));
    // The host shows seconds; the engine and the panel keep milliseconds in the field.
    group->addChild (std::make_unique<CNSPParameter> (engine, glideTime, "Glide Time", "s", 0.0f, 1.0f, 0.0f, &s.glideTime, 1000.0f));
    group->addChild (std::make_unique<CNSPParameter> (engine, filterCutoff, "Filter Cutoff Frequency", "", 0.0f, 1.0f, 1.0f, &s.filterCutoff));
    group->addChild (std::make_unique<CNSPParameter> (engine, lfoRate, "LFO Rate", "hz", 0.001f, 20.0f, 1.0f, &s.lfoRate));
    group->addChild (std::make_unique<CNSPParameter> (engine, lfoDepth, "LFO Depth", "", 0.0f, 1.0f, 1.0f, &s.lfoDepth));
    // Ownership of the group and its parameters passes to the processor here.
    processor.addParameterGroup (std::move (group));
}
