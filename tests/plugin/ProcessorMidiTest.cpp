// The processor's audio path driven directly, without a host.
#include "LoadingFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using nsptest::engineOf;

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

    nsptest::ScopedHome home;   // the settings file the processor opens is the test's own
    CNSP processor;
};
}

TEST_F (ProcessorFixture, SkipsSystemExclusiveAndGoesOnWithTheFollowingEvents)
{
    juce::MidiBuffer midi;
    const juce::uint8 sysex[] { 0x7E, 0x7F, 0x09, 0x01 };
    midi.addEvent (juce::MidiMessage::createSysExMessage (sysex, sizeof (sysex)), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 0), 1);
    process (midi);

    EXPECT_FLOAT_EQ (engineOf (processor).settings.volume, -60.0f);
    EXPECT_TRUE (midi.isEmpty()) << "the processor emits no MIDI";
}

TEST_F (ProcessorFixture, ATwoByteMessageCarriesNoStrayDataByte)
{
    // A program change has one data byte; the byte after it in the host's buffer is
    // not data and must not reach the engine as a value.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (3, 42), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 21, 99), 1);
    process (midi);

    EXPECT_EQ (engineOf (processor).getProgram(), 42);
    EXPECT_EQ (engineOf (processor).controllerValue (21), 99);
}

TEST_F (ProcessorFixture, FeedsTheDisplayOnlyWhileTheEditorIsVisibleAndTheHostPlaysLive)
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

TEST_F (ProcessorFixture, NotesForTheOnScreenKeyboardWaitForTheEditorInsteadOfReachingItsStateOnTheAudioThread)
{
    processor.setEditorVisible (true);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 90), 0);
    process (midi);

    EXPECT_FALSE (processor.keyboardState().isNoteOn (2, 64)) << "the state's lock is not taken in a block";
    NoteMessageFifo::Message message;
    ASSERT_TRUE (processor.noteMessages().pop (message));
    EXPECT_EQ (std::vector<int> (message.bytes, message.bytes + message.size), (std::vector<int> { 0x91, 64, 90 }));
}

TEST_F (ProcessorFixture, AcceptsLayoutsExactlyWhenTheMainBusIsStereo)
{
    auto layout = processor.getBusesLayout();
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout));

    layout.getChannelSet (false, 5) = juce::AudioChannelSet::disabled();
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout));

    layout.getChannelSet (false, 0) = juce::AudioChannelSet::create5point1();
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout));
}

namespace
{
// An instrument sounding on output pairs 0 and 3, and a block of chosen channel count.
class ProcessorMeters : public nsptest::LoadingFixture
{
protected:
    void SetUp() override
    {
        addInstrument ("meters.nse", { .groups = { { .outputPair = 0 }, { .outputPair = 3, .sample = "other.wav" } } });
        start();
    }

    juce::AudioBuffer<float> play (int channels, const juce::MidiMessage& message)
    {
        juce::AudioBuffer<float> buffer (channels, 256);
        juce::MidiBuffer midi;
        midi.addEvent (message, 0);
        nsptest::processLikeAHost (*processor, buffer, midi);
        return buffer;
    }

    std::array<float, CLevelSlots::count> takeLevels()
    {
        std::array<float, CLevelSlots::count> levels {};
        for (int slot = 0; slot < CLevelSlots::count; ++slot)
            levels[(size_t) slot] = processor->readAndResetLevel (slot);
        return levels;
    }
};
} // namespace

TEST_F (ProcessorMeters, EachChannelPresentRaisesItsSlotAndTheSidesTakeTheLargestEvenAndOddPeak)
{
    // With buses disabled the buffer holds fewer channels, counted in buffer order.
    struct Case { int channels; bool offline; };
    const Case cases[] { { 32, false }, { 4, false }, { 8, false }, { 32, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " channels" + (c.offline ? ", offline" : ""));
        processor->setNonRealtime (c.offline);
        takeLevels();
        const auto buffer = play (c.channels, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
        const auto levels = takeLevels();

        float even = 0.0f, odd = 0.0f;
        for (int slot = 0; slot < 32; ++slot)
        {
            const float peak = slot < c.channels ? buffer.getMagnitude (slot, 0, buffer.getNumSamples()) : 0.0f;
            EXPECT_EQ (levels[(size_t) slot], c.offline ? 0.0f : peak) << "slot " << slot;
            (slot % 2 == 0 ? even : odd) = std::max (slot % 2 == 0 ? even : odd, peak);
        }
        EXPECT_EQ (levels[32], c.offline ? 0.0f : even);
        EXPECT_EQ (levels[33], c.offline ? 0.0f : odd);
        if (! c.offline)
        {
            EXPECT_GT (std::min (levels[0], levels[1]), 0.01f) << "the first pair sounds";
        }
        EXPECT_EQ (c.channels > 7 && ! c.offline, levels[6] > 0.01f) << "the fourth pair sounds only when present";
        play (c.channels, juce::MidiMessage::allSoundOff (1));
    }
}

TEST_F (ProcessorMeters, AQuieterBlockNeverLowersAStoredPeak)
{
    auto buffer = play (32, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    float loudest = buffer.getMagnitude (0, 0, buffer.getNumSamples());
    buffer = play (32, juce::MidiMessage::allSoundOff (1));
    for (int block = 0; block < 50 && buffer.getMagnitude (0, 0, buffer.getNumSamples()) > 0.0f; ++block)
    {
        loudest = std::max (loudest, buffer.getMagnitude (0, 0, buffer.getNumSamples()));
        buffer = play (32, juce::MidiMessage::controllerEvent (1, 7, 127));
    }
    ASSERT_EQ (buffer.getMagnitude (0, 0, buffer.getNumSamples()), 0.0f) << "the last block is silent";

    const auto levels = takeLevels();
    EXPECT_GT (loudest, 0.01f);
    EXPECT_EQ (levels[0], loudest);
    EXPECT_GE (levels[32], loudest);
    EXPECT_GT (levels[33], 0.01f);
    EXPECT_EQ (takeLevels()[0], 0.0f) << "reading resets the slot";
}
