#include "processor/CNSPParameter.h"

#include "engine/NInstrument.h"
#include "instrument/NSettingsField.h"
#include "processor/CNSP.h"

CNSPParameter::CNSPParameter (NInstrument& instrument, int number, const juce::String& name, const juce::String& label,
                              float minimum, float maximum, float defaultValue, float* field, float scale)
    : juce::AudioParameterFloat (juce::ParameterID { juce::String (number), 1 }, name,
                                 juce::NormalisableRange<float> (minimum, maximum), defaultValue,
                                 juce::AudioParameterFloatAttributes().withLabel (label)),
      engine (instrument),
      target (field),
      fieldScale (scale)
{
    if (number == 1 || number == 10)
        range.skew = 0.2f;
}

CNSPParameter::~CNSPParameter() = default;

void CNSPParameter::valueChanged (float newValue)
{
    storeField (*target, newValue * fieldScale);
    // Ends in valuesChanged, which asks an open editor to read the fields again.
    engine.updateSettings();
}

void CNSPParameter::addAll (CNSP& processor, NInstrument& engine)
{
    auto& s = engine.settings;
    auto group = std::make_unique<juce::AudioProcessorParameterGroup> ("instrument", "Instrument Parameters", "-");
    group->addChild (std::make_unique<CNSPParameter> (engine, 2, "Gain", "dB", -60.0f, 6.0f, 0.0f, &s.volume));
    group->addChild (std::make_unique<CNSPParameter> (engine, 3, "Pan", "", -1.0f, 1.0f, 0.0f, &s.pan));
    group->addChild (std::make_unique<CNSPParameter> (engine, 6, "Reverb", "", 0.0f, 1.0f, 0.0f, &s.reverbAmount));
    // The host shows seconds; the engine and the panel keep milliseconds in the field.
    group->addChild (std::make_unique<CNSPParameter> (engine, 1, "Glide Time", "s", 0.0f, 1.0f, 0.0f, &s.glideTime, 1000.0f));
    group->addChild (std::make_unique<CNSPParameter> (engine, 10, "Filter Cutoff Frequency", "", 0.0f, 1.0f, 1.0f, &s.filterCutoff));
    group->addChild (std::make_unique<CNSPParameter> (engine, 4, "LFO Rate", "hz", 0.001f, 20.0f, 1.0f, &s.lfoRate));
    group->addChild (std::make_unique<CNSPParameter> (engine, 5, "LFO Depth", "", 0.0f, 1.0f, 1.0f, &s.lfoDepth));
    processor.addParameterGroup (std::move (group));
}
