// What the host hears of a change made on the player panel: the parameter bound to the
// control moves with it, and the host is told that the plug-in's state changed, so that it
// saves the session again.
#include "EditorOnScreen.h"

#include "instrument/NDefaultLayout.h"

using namespace screentest;

namespace
{
// What the hosted plug-in told its host, as JUCE's VST3 hosting passes it on.
struct HostNotices final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++stateChanges;
    }
    int stateChanges = 0;
};

juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (100) == name)
            return parameter;
    return nullptr;
}
} // namespace

// A knob turned on the panel left the host's parameter where it was and the session clean:
// the change was lost when the host saved.
TEST_F (EditorOnScreen, AKnobTurnedOnThePanelMovesItsHostParameterAndMarksTheStateChanged)
{
    writeInstrumentWithLayout (instruments / "default.nse", std::string (defaultLayoutXml), {});
    openEditor ({ 0, 0, 593, 242 });
    ASSERT_TRUE (fallsSilentWithin());
    HostNotices notices;
    instance->addListener (&notices);
    pump (500);   // whatever the load itself told the host is not the panel's
    const int changesBefore = notices.stateChanges;
    auto* gain = parameterNamed (*instance, "Gain");
    ASSERT_NE (gain, nullptr);

    // The volume knob dragged down to its lowest sets -30 dB: 30/66 of the range from -60.
    const juce::Rectangle<int> volumeKnob { 393, 124, 40, 40 };
    drag (volumeKnob.getCentre(), volumeKnob.getCentre() + juce::Point<int> (0, 300));
    EXPECT_FLOAT_EQ (settledField (&NInstrumentSettings::volume, -30.0f), -30.0f);
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (gain->getValue() - 30.0f / 66.0f) < 1.0e-4f; }))
        << "the host shows Gain at " << gain->getCurrentValueAsText();
    EXPECT_TRUE (pumpUntil ([&] { return notices.stateChanges > changesBefore; })) << "the host was not told the state changed";
    // The host's value is the field's own: reporting it did not move what plays.
    EXPECT_FLOAT_EQ (records().settings.volume, -30.0f);
    instance->removeListener (&notices);
}
