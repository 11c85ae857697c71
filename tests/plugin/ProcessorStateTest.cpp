// The session state the host keeps: written from the loaded instrument, restored by
// loading it, and taken apart safely whatever the host hands back.
#include "LoadingFixture.h"

#include "instrument/NGroup.h"
#include "instrument/NSessionState.h"
#include "instrument/NSettingsField.h"
#include "processor/CPathText.h"
#include "tests/core/SessionBlocks.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <thread>

using namespace nsptest;
using nsetest::sessionBlock;

namespace
{
using Bytes = std::vector<uint8_t>;

juce::MemoryBlock toBlock (const Bytes& bytes)
{
    return juce::MemoryBlock (bytes.data(), bytes.size());
}

std::vector<NGroupSettings> groupRecordsOf (const NInstrument& engine)
{
    std::vector<NGroupSettings> groups;
    for (int i = 0; i < engine.groupCount(); ++i)
        groups.push_back (engine.groupAt (i)->settings);
    return groups;
}

} // namespace

class ProcessorState : public LoadingFixture {};

TEST_F (ProcessorState, ASessionRoundTripsTheInstrumentItsSettingsTheCurrentGroupAndTheActiveGroups)
{
    addInstrument ("a first.nse");
    const auto path = addInstrument ("three.nse", threeGroups);
    start();
    load (path);
    ASSERT_TRUE (processor->withAudioPaused ([] (NInstrument& engine) {
        engine.deactivateAllGroups();
        engine.activateGroup (engine.groupAt (1));
        engine.activateGroup (engine.groupAt (2));
        engine.setCurrentGroup (engine.groupAt (2));
        storeField (engine.settings.volume, -6.0f);
        storeField (engine.groupAt (1)->settings.groupVolume, -3.0f);
    }));
    const juce::MemoryBlock saved = state();

    processor = std::make_unique<CNSP>();   // a new instance, as a host reopening the session
    installFakeUserInterface (*processor);
    ASSERT_TRUE (waitForLoader (*processor));
    const int started = processor->loadsStarted.load();
    restore (saved);
    EXPECT_EQ (processor->loadsStarted.load(), started + 1);

    const auto& engine = engineOf (*processor);
    EXPECT_EQ (processor->getLoadedPath().toStdString(), path);
    EXPECT_EQ (activeFlagsOf (engine), (std::vector<bool> { false, true, true }));
    EXPECT_EQ (engine.currentGroupIndex(), 2);
    EXPECT_FLOAT_EQ (engine.settings.volume, -6.0f);
    EXPECT_FLOAT_EQ (engine.groupAt (1)->settings.groupVolume, -3.0f);
    EXPECT_EQ (state(), saved);
}

TEST_F (ProcessorState, ASessionSavedWithoutAnInstrumentStartsWithAZeroByteAndRestoresNothing)
{
    start();
    const juce::MemoryBlock empty = state();
    ASSERT_EQ (empty.getSize(), 1u + 592 + 8 + 580) << "the engine's one default group";
    EXPECT_EQ (empty[0], 0);

    const auto path = addInstrument ("one.nse");
    load (path);
    const juce::MemoryBlock before = state();
    const int started = processor->loadsStarted.load();
    restore (empty);
    EXPECT_EQ (processor->loadsStarted.load(), started);
    EXPECT_EQ (state(), before);
}

TEST_F (ProcessorState, RestoringTheSameSessionTwiceLoadsOnceAndAppliesTwice)
{
    addInstrument ("a.nse");
    const auto b = addInstrument ("b.nse", threeGroups);
    start();
    const int started = processor->loadsStarted.load();
    NInstrumentSettings settings = engineOf (*processor).settings;
    const std::vector<NGroupSettings> groups (3, NGroup ("").settings);

    for (const float volume : { -6.0f, -12.0f })
    {
        settings.volume = volume;
        restore (toBlock (sessionBlock (b, settings, 1, groups)));
        EXPECT_FLOAT_EQ (engineOf (*processor).settings.volume, volume);
        EXPECT_EQ (engineOf (*processor).currentGroupIndex(), 1);
    }
    EXPECT_EQ (processor->loadsStarted.load(), started + 1);
}

TEST_F (ProcessorState, HostileBlocksApplyOnlyWhatIsCompleteAndNeverMore)
{
    const auto path = addInstrument ("three.nse", threeGroups);
    start();
    const NInstrumentSettings loaded = engineOf (*processor).settings;
    const auto loadedGroups = groupRecordsOf (engineOf (*processor));

    NInstrumentSettings changed = loaded;
    changed.volume = -20.0f;
    auto inactiveGroups = loadedGroups;
    for (auto& g : inactiveGroups)
        g.active = 0;
    inactiveGroups[2].active = 1;

    const Bytes complete = sessionBlock (path, changed, 2, inactiveGroups);
    const size_t settingsEnd = path.size() + 1 + 592;
    auto withCount = [&] (int32_t count) {
        Bytes bytes = complete;
        std::memcpy (bytes.data() + settingsEnd, &count, 4);
        return bytes;
    };
    auto cutTo = [&] (size_t size) { return Bytes (complete.begin(), complete.begin() + static_cast<std::ptrdiff_t> (size)); };
    Bytes noZero (complete.size(), 'x');
    Bytes currentOutside = complete;
    const int32_t outside = 7;
    std::memcpy (currentOutside.data() + settingsEnd + 4, &outside, 4);

    enum Expect { nothing, settingsOnly, everything, noCurrentGroup };
    struct Case { const char* label; Bytes block; Expect expect; };
    const Case cases[] {
        { "no zero byte", noZero, nothing },
        { "settings cut short", cutTo (settingsEnd - 1), nothing },
        { "settings without counts", cutTo (settingsEnd), settingsOnly },
        { "negative group count", withCount (-1), settingsOnly },
        { "huge group count", withCount (std::numeric_limits<int32_t>::max()), settingsOnly },
        { "group count of another instrument", withCount (2), settingsOnly },
        { "last group record cut short", cutTo (complete.size() - 1), settingsOnly },
        { "current group outside the list", currentOutside, noCurrentGroup },
        { "complete", complete, everything },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Back to the instrument's own records.
        restore (toBlock (sessionBlock (path, loaded, 0, loadedGroups)));
        const int started = processor->loadsStarted.load();

        restore (toBlock (c.block));

        EXPECT_EQ (processor->loadsStarted.load(), started);
        const auto& engine = engineOf (*processor);
        EXPECT_FLOAT_EQ (engine.settings.volume, c.expect == nothing ? loaded.volume : -20.0f);
        const bool groupsApplied = c.expect == everything || c.expect == noCurrentGroup;
        EXPECT_EQ (activeFlagsOf (engine), groupsApplied ? (std::vector<bool> { false, false, true })
                                                         : (std::vector<bool> { true, false, false }));
        EXPECT_EQ (engine.currentGroupIndex(), c.expect == everything ? 2 : c.expect == noCurrentGroup ? -1 : 0);
        EXPECT_EQ (processor->getLoadedPath().toStdString(), path);
    }
}

TEST_F (ProcessorState, ABlockNamingAFileThatIsGoneFailsTheLoadAndKeepsTheInstrument)
{
    const auto path = addInstrument ("one.nse");
    start();
    NInstrumentSettings settings = engineOf (*processor).settings;
    settings.volume = -30.0f;
    restore (toBlock (sessionBlock (instrumentPath ("gone.nse").string(), settings, 0, {})));
    EXPECT_FALSE (processor->loadSucceeded.load());
    EXPECT_EQ (processor->getLoadedPath().toStdString(), path);
    EXPECT_FLOAT_EQ (engineOf (*processor).settings.volume, 0.0f) << "the state of a failed load is not applied";
}

// Regression: such a path was refused, or reached the reader as other bytes, so a folder
// named on another system could not be restored.
TEST_F (ProcessorState, APathThatIsNotUtf8LoadsTheFileOfThoseBytesAndIsSavedAsThem)
{
    addInstrument ("a first.nse");
    const std::string path = writeInstrument (home.path ("Library") / "\xFF\xFE" / "three.nse", threeGroups);
    start();
    NInstrumentSettings settings = engineOf (*processor).settings;
    settings.volume = -6.0f;
    std::vector<NGroupSettings> groups (3, NGroup ("").settings);
    groups[1].active = 1;

    restore (toBlock (sessionBlock (path, settings, 1, groups)));

    EXPECT_TRUE (processor->loadSucceeded.load());
    EXPECT_EQ (engineOf (*processor).groupCount(), 3);
    EXPECT_FLOAT_EQ (engineOf (*processor).settings.volume, -6.0f);
    EXPECT_EQ (activeFlagsOf (engineOf (*processor)), (std::vector<bool> { false, true, false }));
    const auto saved = savedSession();
    EXPECT_EQ (saved.path, path);
    ASSERT_TRUE (saved.records.has_value());
    EXPECT_FALSE (saved.records->loadFailure.has_value());

    // Saved and restored by a new instance, as a host reopens the session.
    const juce::MemoryBlock block = state();
    processor = std::make_unique<CNSP>();
    installFakeUserInterface (*processor);
    ASSERT_TRUE (waitForLoader (*processor));
    restore (block);
    EXPECT_TRUE (processor->loadSucceeded.load());
    EXPECT_EQ (CPathText::toBytes (processor->getLoadedPath()), path);
}

TEST_F (ProcessorState, SavingWhileLoadsReplaceTheGroupsNeverGivesATornBlock)
{
    // A block taken while a read is half done would list some of the many groups.
    TestInstrument many { .name = "Many" };
    many.groups.clear();
    for (int g = 0; g < 40; ++g)
        many.groups.push_back ({ .active = g == 0 ? 1 : 0, .sample = sampleName (g) });
    const auto one = addInstrument ("one.nse");
    const auto manyPath = addInstrument ("many.nse", many);
    start();

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, torn { 0 };
    std::thread saver ([&] {
        while (! stop)
        {
            juce::MemoryBlock block;
            processor->getStateInformation (block);
            ++blocks;
            const auto split = splitSessionState (static_cast<const uint8_t*> (block.getData()), block.getSize());
            if (! split)
            {
                ++torn;
                continue;
            }
            if (split->records.empty())
                continue;   // a load's requested path alone
            const auto records = parseSessionRecords (split->records.data(), split->records.size());
            const size_t groups = records && records->groupsComplete ? records->groups.size() : 0;
            const bool whole = groups == 40 ? split->path == manyPath : groups == 1 && split->path == one;
            if (! whole || split->records.size() != 600 + 580 * groups)
                ++torn;
        }
    });

    for (int i = 0; i < 30; ++i)
        load (i % 2 == 0 ? manyPath : one);
    stop = true;
    saver.join();
    EXPECT_GT (blocks.load(), 30);
    EXPECT_EQ (torn.load(), 0);
}

TEST_F (ProcessorState, RestoringWhileTheHostPlaysKeepsTheAudioThreadOffTheGroups)
{
    const auto path = addInstrument ("three.nse", threeGroups);
    start();
    // Copied before the host plays: the render's controllers write settings fields.
    auto groups = groupRecordsOf (engineOf (*processor));
    const NInstrumentSettings settings = engineOf (*processor).settings;
    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        while (! stop)
            playNote (*processor, 64);
    });

    for (int i = 0; i < 60; ++i)
    {
        for (size_t g = 0; g < groups.size(); ++g)
            groups[g].active = (static_cast<size_t> (i) + g) % 2;
        restore (toBlock (sessionBlock (path, settings, i % 3, groups)));
    }
    stop = true;
    audio.join();

    EXPECT_EQ (activeFlagsOf (engineOf (*processor)), (std::vector<bool> { true, false, true }));
    EXPECT_EQ (engineOf (*processor).currentGroupIndex(), 59 % 3);
}
