// The processor's threads at once, as a host and the panel drive them: the audio thread
// renders the host's notes while host automation, the panel's knobs and buttons, posted
// controllers, session saves and instrument loads reach the engine from their own threads.
// The preset tsan-plugin runs them under ThreadSanitizer; everywhere they check that each
// thread's last change stands and that no thread ever sees half an instrument.
#include "LoadingFixture.h"

#include "editor/CControlNumbers.h"
#include "instrument/NSessionState.h"
#include "instrument/NSettingsField.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace nsptest;
namespace numbers = controlNumbers;

namespace
{
constexpr int hostBlockSize = 64;
constexpr int hostNoteOffAt = 32;

// The host's audio thread: blocks of 32 channels, each with a note of the host that starts
// at the first frame and ends at frame hostNoteOffAt, keys 60 to 71 in turn, until stopped.
class HostAudioThread
{
public:
    explicit HostAudioThread (CNSP& p) : processor (p), thread ([this] { run(); }) {}
    ~HostAudioThread() { stop(); }

    // Lets the other threads begin only once the host plays.
    void waitForFirstBlock() const
    {
        while (blocks.load() == 0)
            std::this_thread::yield();
    }

    void stop()
    {
        stopping.store (true);
        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> blocks { 0 };
    std::atomic<int> samplesNotFinite { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (32, hostBlockSize);
        for (int block = 0; ! stopping.load(); ++block)
        {
            juce::MidiBuffer midi;
            const int key = 60 + block % 12;
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
            midi.addEvent (juce::MidiMessage::noteOff (1, key), hostNoteOffAt);
            processLikeAHost (processor, buffer, midi);
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        ++samplesNotFinite;
            ++blocks;
        }
    }

    CNSP& processor;
    std::atomic<bool> stopping { false };
    std::thread thread;   // last: it starts once the rest is built
};

// A message the audio thread left for the panel's display: whole, and one of the host's.
bool isWholeHostNote (const NoteMessageFifo::Message& m)
{
    const bool on = m.bytes[0] == 0x90 && m.bytes[2] == 100 && m.samplePosition == 0;
    const bool off = m.bytes[0] == 0x80 && m.bytes[2] == 0 && m.samplePosition == hostNoteOffAt;
    return m.size == 3 && (on || off) && m.bytes[1] >= 60 && m.bytes[1] < 72;
}

juce::RangedAudioParameter& parameterOf (CNSP& processor, const juce::String& id)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getParameterID() == id)
            return *ranged;
    ADD_FAILURE() << "no parameter " << id;
    return *dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters().getFirst());
}

// The panel's group buttons: group alone active and current.
void selectGroup (NInstrument& engine, NGroup* group)
{
    engine.deactivateAllGroups();
    engine.activateGroup (group);
    engine.setCurrentGroup (group);
}

} // namespace

class ProcessorThreads : public LoadingFixture {};

// Each field has one writer: the host's automation (gain, reverb, glide, LFO depth), the
// panel through withInstrumentKept (filter, group volume, the groups), the audio thread
// (pan, from a posted controller 10). Every writer calls updateSettings or recomputes its
// groups while the others do and the host plays.
TEST_F (ProcessorThreads, AutomationThePanelAndPostedControllersWhileTheHostPlaysEachLeaveTheirLastChange)
{
    addInstrument ("three.nse", threeGroups);
    start();
    processor->setEditorVisible (true);   // the audio thread feeds the panel's note display
    constexpr int changes = 2000;
    const juce::String automatedIds[] { "2", "6", "1", "5" };
    std::vector<juce::RangedAudioParameter*> automated;
    for (const auto& id : automatedIds)
        automated.push_back (&parameterOf (*processor, id));
    auto automationValue = [] (int i) { return static_cast<float> (i % 89) / 88.0f; };
    auto panelValue = [] (int i) { return (i % 97) / 96.0; };
    auto controller20 = [] (int i) { return static_cast<uint8_t> ((i * 7) % 128); };

    HostAudioThread audio (*processor);
    audio.waitForFirstBlock();

    // From a thread of the host's own, as a host plays back automation.
    std::thread automation ([&] {
        for (int i = 0; i < changes; ++i)
            for (auto* parameter : automated)
                parameter->setValueNotifyingHost (automationValue (i));
    });

    // The message thread: knobs and group buttons through the guard, note buttons and a
    // controller fader through the queue, and the host's notes taken for the display.
    int kept = 0, wholeNotes = 0, brokenNotes = 0;
    for (int i = 0; i < changes; ++i)
    {
        const double x = panelValue (i);
        kept += processor->withInstrumentKept ([i, x] (NInstrument& engine) {
            NGroup* group = engine.groupAt (i % 3);
            selectGroup (engine, group);
            numbers::applyControlValue (engine, {}, numbers::slider::filterCutoff, x);
            numbers::applyControlValue (engine, { group }, numbers::slider::groupVolume, x);
            numbers::applyComboIndex (engine, {}, numbers::combo::filterType, i % 2 == 0 ? NFilterType::lowPass : NFilterType::highPass);
        }) ? 1 : 0;
        const auto key = static_cast<uint8_t> (36 + i % 12);
        processor->postEngineEvent (0x90, 0, key, 100);
        processor->postEngineEvent (0x80, 0, key, 0);
        processor->postEngineEvent (0xB0, 0, 10, static_cast<uint8_t> (i % 128));
        processor->postEngineEvent (0xB0, 0, 20, controller20 (i));
        NoteMessageFifo::Message message;
        while (processor->noteMessages().pop (message))
            ++(isWholeHostNote (message) ? wholeNotes : brokenNotes);
    }
    automation.join();
    audio.stop();
    // One more block takes what was posted after the last one.
    juce::AudioBuffer<float> buffer (32, hostBlockSize);
    juce::MidiBuffer none;
    processLikeAHost (*processor, buffer, none);

    EXPECT_GT (audio.blocks.load(), 0);
    EXPECT_EQ (audio.samplesNotFinite.load(), 0);
    EXPECT_EQ (kept, changes) << "with no load running the guard never refuses";
    EXPECT_EQ (brokenNotes, 0) << "of " << wholeNotes + brokenNotes << " notes displayed";

    const NInstrument& engine = engineOf (*processor);
    const auto& s = engine.settings;
    const int last = changes - 1;
    const float lastAutomation = automationValue (last);
    EXPECT_FLOAT_EQ (loadField (s.volume), automated[0]->convertFrom0to1 (lastAutomation));
    EXPECT_FLOAT_EQ (loadField (s.reverbAmount), lastAutomation);
    EXPECT_FLOAT_EQ (loadField (s.glideTime), automated[2]->convertFrom0to1 (lastAutomation) * 1000.0f);
    EXPECT_FLOAT_EQ (loadField (s.lfoDepth), lastAutomation);

    const int lastGroup = last % 3;
    EXPECT_EQ (engine.currentGroupIndex(), lastGroup);
    EXPECT_EQ (activeFlagsOf (engine), (std::vector<bool> { lastGroup == 0, lastGroup == 1, lastGroup == 2 }));
    EXPECT_FLOAT_EQ (loadField (s.filterCutoff), static_cast<float> (panelValue (last)));
    EXPECT_EQ (numbers::readComboIndex (engine, nullptr, numbers::combo::filterType), last % 2 == 0 ? NFilterType::lowPass : NFilterType::highPass);
    EXPECT_NEAR (*numbers::readControlValue (engine, engine.groupAt (lastGroup), numbers::slider::groupVolume), panelValue (last), 1e-5);

    EXPECT_FLOAT_EQ (loadField (s.pan), static_cast<float> (last % 128 - 64) / 64.0f);
    EXPECT_EQ (engine.controllerValue (20), controller20 (last));
    EXPECT_EQ (engine.droppedPostedEvents(), 0u) << "a poster waits while the host plays";
}

// The host switches programs from a thread of its own while it plays and saves the session
// from another; the panel reaches the engine through withInstrumentKept meanwhile. Every
// look of the panel and every saved block shows one instrument whole, and the panel's last
// choice of group plays once the loads are over.
TEST_F (ProcessorThreads, ProgramChangesWhileTheHostPlaysAndSavesLeaveThePanelAndTheSessionOnlyWholeInstruments)
{
    const auto one = addInstrument ("a one.nse", { .name = "One" });
    const auto three = addInstrument ("b three.nse", threeGroups);
    start();
    constexpr int loads = 21;   // odd: the last one loads the three groups

    HostAudioThread audio (*processor);
    audio.waitForFirstBlock();

    // Each load ends, and the panel has been in after it, before the host asks for the next.
    std::atomic<int> panelVisits { 0 };
    std::atomic<bool> hostDone { false };
    std::thread host ([&] {
        for (int i = 0; i < loads; ++i)
        {
            processor->setCurrentProgram ((i + 1) % 2);
            while (! processor->isLoaderIdle())
                std::this_thread::yield();
            const int seen = panelVisits.load();
            while (panelVisits.load() == seen)
                std::this_thread::yield();
        }
        hostDone.store (true);
    });

    std::atomic<int> saves { 0 }, tornSaves { 0 };
    std::thread saver ([&] {
        while (! hostDone.load())
        {
            juce::MemoryBlock block;
            processor->getStateInformation (block);
            ++saves;
            const auto split = splitSessionState (static_cast<const uint8_t*> (block.getData()), block.getSize());
            if (! split)
            {
                ++tornSaves;
                continue;
            }
            if (split->records.empty())
                continue;   // a load's requested path alone
            const auto records = parseSessionRecords (split->records.data(), split->records.size());
            const size_t groups = records && records->groupsComplete ? records->groups.size() : 0;
            if (! ((groups == 1 && split->path == one) || (groups == 3 && split->path == three)))
                ++tornSaves;
        }
    });

    int visits = 0, refusals = 0, tornLooks = 0;
    while (! hostDone.load())
    {
        const bool kept = processor->withInstrumentKept ([&] (NInstrument& engine) {
            const int count = engine.groupCount();
            if (! ((count == 1 && engine.name == "One") || (count == 3 && engine.name == "Three")))
            {
                ++tornLooks;
                return;
            }
            NGroup* group = engine.groupAt (visits % count);
            selectGroup (engine, group);
            numbers::applyControlValue (engine, { group }, numbers::slider::groupVolume, 0.9);
        });
        if (kept)
            panelVisits.store (++visits);
        else
            ++refusals;
        juce::dispatchNextMessageOnSystemQueue (true);   // what the loads post
    }
    host.join();
    saver.join();
    audio.stop();
    ASSERT_TRUE (waitForLoader (*processor));

    EXPECT_EQ (tornLooks, 0) << "of " << visits << " looks";
    EXPECT_EQ (tornSaves.load(), 0) << "of " << saves.load() << " saves";
    EXPECT_GE (visits, loads);
    EXPECT_EQ (audio.samplesNotFinite.load(), 0);
    EXPECT_EQ (processor->loadsFinished.load(), processor->loadsStarted.load());
    EXPECT_TRUE (processor->loadSucceeded.load());
    EXPECT_EQ (processor->getLoadedPath().toStdString(), three);

    // The last look was at the three groups: its group alone plays, on its own pair, once
    // the host's last notes have died away.
    const int lastGroup = (visits - 1) % 3;
    EXPECT_EQ (engineOf (*processor).currentGroupIndex(), lastGroup);
    juce::AudioBuffer<float> tail (32, 512);
    juce::MidiBuffer soundOff;
    soundOff.addEvent (juce::MidiMessage::allSoundOff (1), 0);
    processLikeAHost (*processor, tail, soundOff);
    for (int block = 0; block < 100 && tail.getMagnitude (0, tail.getNumSamples()) > 0.0f; ++block)
    {
        juce::MidiBuffer none;
        processLikeAHost (*processor, tail, none);
    }
    ASSERT_EQ (tail.getMagnitude (0, tail.getNumSamples()), 0.0f);
    const auto buffer = playNote (*processor);
    for (int pair = 0; pair < 3; ++pair)
        EXPECT_EQ (pairPeak (buffer, pair) > 0.01f, pair == lastGroup) << "pair " << pair;
}
