// The processor's audio path driven directly, without a host.
#include "processor/CNSP.h"

#include <gtest/gtest.h>

namespace
{
constexpr int blockSize = 64;

struct ProcessorFixture : ::testing::Test
{
    void SetUp() override
    {
        processor.prepareToPlay (44100.0, blockSize);
    }

    void process (juce::MidiBuffer& midi)
    {
        juce::AudioBuffer<float> buffer (32, blockSize);
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    int drainDisplayMessages()
    {
        int count = 0;
        NoteMessageFifo::Message m;
        while (processor.noteMessages().pop (m))
            ++count;
        return count;
    }

    CNSP processor;
};
}

TEST_F (ProcessorFixture, skipsSystemExclusiveAndGoesOnWithTheFollowingEvents)
{
    juce::MidiBuffer midi;
    const juce::uint8 sysex[] { 0x7E, 0x7F, 0x09, 0x01 };
    midi.addEvent (juce::MidiMessage::createSysExMessage (sysex, sizeof (sysex)), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 0), 1);
    process (midi);

    EXPECT_FLOAT_EQ (processor.engine.settings.volume, -60.0f);
    EXPECT_TRUE (midi.isEmpty()) << "the processor emits no MIDI";
}

TEST_F (ProcessorFixture, aTwoByteMessageCarriesNoStrayDataByte)
{
    // A program change has one data byte; the byte after it in the host's buffer is
    // not data and must not reach the engine as a value.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (3, 42), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 21, 99), 1);
    process (midi);

    EXPECT_EQ (processor.engine.getProgram(), 42);
    EXPECT_EQ (processor.engine.controllerValue (21), 99);
}

TEST_F (ProcessorFixture, feedsTheDisplayOnlyWhileTheEditorIsVisibleAndTheHostPlaysLive)
{
    struct Case { bool visible; bool offline; int expectedMessages; };
    const Case cases[] { { false, false, 0 }, { true, true, 0 }, { true, false, 4 } };

    for (const auto& c : cases)
    {
        processor.setEditorVisible (c.visible);
        processor.setNonRealtime (c.offline);

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 1);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 2);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 3);
        midi.addEvent (juce::MidiMessage::programChange (1, 2), 4);        // not displayed
        midi.addEvent (juce::MidiMessage::channelPressureChange (1, 5), 5);  // not displayed
        process (midi);

        EXPECT_EQ (drainDisplayMessages(), c.expectedMessages)
            << "visible " << c.visible << ", offline " << c.offline;
    }
}

TEST_F (ProcessorFixture, notesReachTheOnScreenKeyboardStateWhenVisible)
{
    processor.setEditorVisible (true);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 90), 0);
    process (midi);

    EXPECT_TRUE (processor.keyboardState().isNoteOn (2, 64));
}

TEST_F (ProcessorFixture, acceptsLayoutsExactlyWhenTheMainBusIsStereo)
{
    auto layout = processor.getBusesLayout();
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout));

    layout.getChannelSet (false, 5) = juce::AudioChannelSet::disabled();
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout));

    layout.getChannelSet (false, 0) = juce::AudioChannelSet::create5point1();
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout));
}
