// What a DAW sees of the built NSPWin.vst3 bundle, loaded through the VST3 interfaces.
#include "tools/host/PluginBundleHost.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

class HostedPlugin : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        plugin = new nsp::LoadedPlugin (nsp::loadVst3Bundle (juce::File (NSP_VST3_BUNDLE), sampleRate, blockSize));
    }

    static void TearDownTestSuite()
    {
        delete plugin;
        plugin = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE (plugin->instance, nullptr) << plugin->error;
    }

    juce::AudioPluginInstance& instance() { return *plugin->instance; }

    static nsp::LoadedPlugin* plugin;
};

nsp::LoadedPlugin* HostedPlugin::plugin = nullptr;
}

TEST_F (HostedPlugin, PresentsItsIdentityAsAnInstrument)
{
    const auto& d = plugin->description;
    EXPECT_EQ (d.name, "Demo - Velmora");
    EXPECT_EQ (d.manufacturerName, "Qarsten Instrument Sounds");
    EXPECT_EQ (d.version, "2.8.4");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_TRUE (d.category.contains ("Instrument")) << d.category;
    EXPECT_EQ (instance().getName(), "Demo - Velmora");
}

TEST_F (HostedPlugin, HasSixteenNamedStereoOutputsAndNoInputs)
{
    EXPECT_EQ (instance().getBusCount (true), 0);
    ASSERT_EQ (instance().getBusCount (false), 16);

    for (int i = 0; i < 16; ++i)
    {
        auto* bus = instance().getBus (false, i);
        ASSERT_NE (bus, nullptr);
        EXPECT_EQ (bus->getName(), "Output " + juce::String (i + 1));
        EXPECT_EQ (bus->getCurrentLayout(), juce::AudioChannelSet::stereo()) << "bus " << i;
    }
    EXPECT_EQ (instance().getTotalNumOutputChannels(), 32);
}

TEST_F (HostedPlugin, TakesMidiInAndSendsNoMidi)
{
    EXPECT_TRUE (instance().acceptsMidi());
    EXPECT_FALSE (instance().producesMidi());
}

TEST_F (HostedPlugin, AcceptsALayoutExactlyWhenTheMainBusIsStereo)
{
    const auto allStereo = instance().getBusesLayout();

    auto monoMain = allStereo;
    monoMain.getChannelSet (false, 0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE (instance().setBusesLayout (monoMain));
    EXPECT_EQ (instance().getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());

    auto monoFourthBus = allStereo;
    monoFourthBus.getChannelSet (false, 3) = juce::AudioChannelSet::mono();
    EXPECT_TRUE (instance().setBusesLayout (monoFourthBus));
    EXPECT_EQ (instance().getChannelLayoutOfBus (false, 3), juce::AudioChannelSet::mono());

    EXPECT_TRUE (instance().setBusesLayout (allStereo));
}

TEST_F (HostedPlugin, RendersSilenceForNotesControllersAndSystemExclusive)
{
    instance().prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (32, blockSize);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, blockSize);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 90), 10);
    const juce::uint8 sysex[] { 0x7E, 0x7F, 0x09, 0x01 };
    midi.addEvent (juce::MidiMessage::createSysExMessage (sysex, sizeof (sysex)), 20);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 30);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 400);

    for (int block = 0; block < 4; ++block)
    {
        instance().processBlock (buffer, midi);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            EXPECT_EQ (buffer.getMagnitude (c, 0, blockSize), 0.0f) << "channel " << c << ", block " << block;
        midi.clear();
    }

    instance().releaseResources();
}
