// The seven host parameters of the processor, seen and moved the way a host does.
#include "processor/CNSP.h"

#include "InstrumentFolderFixtures.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using nsptest::engineOf;

namespace
{
struct ParameterFixture : ::testing::Test
{
    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getParameterID() == id)
                return *ranged;
        ADD_FAILURE() << "no parameter " << id;
        return *dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters().getFirst());
    }

    nsptest::ScopedHome home;
    CNSP processor;
};
} // namespace

TEST_F (ParameterFixture, OffersSevenParametersInHostOrderInOneGroup)
{
    struct Expected { const char* id; const char* name; const char* label; float minimum, maximum, defaultValue, skew; };
    const Expected expected[] {
        { "2", "Gain", "dB", -60.0f, 6.0f, 0.0f, 1.0f },
        { "3", "Pan", "", -1.0f, 1.0f, 0.0f, 1.0f },
        { "6", "Reverb", "", 0.0f, 1.0f, 0.0f, 1.0f },
        { "1", "Glide Time", "s", 0.0f, 1.0f, 0.0f, 0.2f },
        { "10", "Filter Cutoff Frequency", "", 0.0f, 1.0f, 1.0f, 0.2f },
        { "4", "LFO Rate", "hz", 0.001f, 20.0f, 1.0f, 1.0f },
        { "5", "LFO Depth", "", 0.0f, 1.0f, 1.0f, 1.0f },
    };

    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 7);
    for (int i = 0; i < 7; ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.name);
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterIndex(), i);
        EXPECT_EQ (p->getParameterID(), e.id);
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->getLabel(), e.label);
        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.minimum);
        EXPECT_FLOAT_EQ (range.end, e.maximum);
        EXPECT_FLOAT_EQ (range.interval, 0.0f);
        EXPECT_FLOAT_EQ (range.skew, e.skew);
        // The default in the parameter's units is as given, whatever the skew.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), e.defaultValue);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
    }

    const auto& groups = processor.getParameterTree().getSubgroups (false);
    ASSERT_EQ (groups.size(), 1);
    EXPECT_EQ (groups[0]->getID(), "instrument");
    EXPECT_EQ (groups[0]->getName(), "Instrument Parameters");
    EXPECT_EQ (groups[0]->getSeparator(), "-");
    EXPECT_EQ (groups[0]->getParameters (false).size(), 7);
}

TEST_F (ParameterFixture, HostValuesReachTheirEngineFields)
{
    auto& s = engineOf (processor).settings;
    struct Case { const char* id; float normalised; const float* field; float expected; };
    const Case cases[] {
        { "10", 0.5f, &s.filterCutoff, 0.03125f },   // 0.5 ^ (1 / 0.2)
        { "10", 1.0f, &s.filterCutoff, 1.0f },
        { "4", 0.0f, &s.lfoRate, 0.001f },
        { "4", 1.0f, &s.lfoRate, 20.0f },
        { "1", 1.0f, &s.glideTime, 1000.0f },        // seconds to the field's milliseconds
        { "1", 0.5f, &s.glideTime, 31.25f },
        { "2", 0.0f, &s.volume, -60.0f },
        { "3", 1.0f, &s.pan, 1.0f },
        { "6", 0.25f, &s.reverbAmount, 0.25f },
        { "5", 0.5f, &s.lfoDepth, 0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.normalised));
        processor.takePanelRefreshRequest();
        parameter (c.id).setValueNotifyingHost (c.normalised);
        EXPECT_NEAR (*c.field, c.expected, 1e-5f);
        EXPECT_TRUE (processor.takePanelRefreshRequest()) << "the panel reads the fields again";
    }
}

// The processor read every field, then told the host one parameter after another; a host
// that moved a parameter meanwhile (automation, or in answer to the first value told) was
// told its parameter's older value, which was written back into the field, undoing the
// host's change (seen as a hosted test failing now and then).
TEST_F (ParameterFixture, AHostChangeWhileTheFieldsAreReportedIsNeitherToldBackNorUndone)
{
    struct MovesCutoffOnGain : juce::AudioProcessorParameter::Listener
    {
        explicit MovesCutoffOnGain (juce::AudioProcessorParameter& c) : cutoff (c) {}
        void parameterValueChanged (int, float) override
        {
            if (! moved)
                cutoff.setValueNotifyingHost (0.5f);
            moved = true;
        }
        void parameterGestureChanged (int, bool) override {}
        juce::AudioProcessorParameter& cutoff;
        bool moved = false;
    };

    auto& s = engineOf (processor).settings;
    auto& gain = parameter ("2");
    MovesCutoffOnGain host (parameter ("10"));
    gain.addListener (&host);
    s.volume = -20.0f;   // a panel edit of the gain, which is then reported
    processor.reportSettingsToHost();
    gain.removeListener (&host);

    ASSERT_TRUE (host.moved) << "the gain is reported before the cutoff";
    EXPECT_NEAR (s.filterCutoff, 0.03125f, 1e-6f) << "the field keeps the host's change";
    EXPECT_NEAR (parameter ("10").getValue(), 0.5f, 1e-6f) << "the host keeps its value";
    EXPECT_NEAR (gain.convertFrom0to1 (gain.getValue()), -20.0f, 1e-4f) << "the panel's gain reached the host";
}

TEST_F (ParameterFixture, GainChangesTheEngineGainAtOnceEvenAtMinusSixty)
{
    parameter ("2").setValueNotifyingHost (0.0f);
    EXPECT_NEAR (engineOf (processor).getGainTarget(), 0.001f, 1e-6f);
}

TEST_F (ParameterFixture, CreatingTheParametersWritesNoEngineField)
{
    // The engine keeps its own values until the host first moves a parameter.
    CNSP fresh;
    EXPECT_FLOAT_EQ (engineOf (fresh).settings.lfoRate, 3.0f);
    EXPECT_FLOAT_EQ (engineOf (fresh).settings.lfoDepth, 0.0f);
    EXPECT_FLOAT_EQ (engineOf (fresh).settings.filterCutoff, 0.0f);
}
