// Listing, loading and locating instruments, with the processor driven directly and its
// dialogs answered by a fake.
#include "ControlTestSupport.h"
#include "LoadingFixture.h"

#include "instrument/NSettingsField.h"
#include "processor/CPathText.h"

#include <chrono>
#include <functional>
#include <future>
#include <thread>

using namespace nsptest;

namespace
{
struct ChangeCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged)
            ++programChanges;
    }
    int programChanges = 0;
};

// Lets the message thread run for a while, for tests that show something does not happen.
void pumpFor (int milliseconds)
{
    pumpUntil ([] { return false; }, milliseconds);
}

int zoneCountOf (CNSP& processor, int group)
{
    const NGroup* g = engineOf (processor).groupAt (group);
    return g == nullptr ? -1 : g->zoneCount();
}
} // namespace

class InstrumentLoading : public LoadingFixture {};

TEST_F (InstrumentLoading, ListsTheFolderAsProgramsInNaturalOrderAndLoadsTheFirst)
{
    const auto ten = addInstrument ("Piano 10/a.nse", { .name = "Ten" });
    const auto two = addInstrument ("Piano 2/b.NSE", { .name = "Two" });
    addInstrument ("anonymous.nse", { .name = "Nobody", .vendor = "" });
    riff::writeFile (instrumentPath ("broken.nse"), { 'N', 'S', 'X', ' ', 200, 0, 0, 0 });
    riff::writeFile (instrumentPath ("notes.txt"), { 'N', 'S', 'E', ' ' });

    start();

    const auto list = processor->instrumentList();
    EXPECT_EQ (list->files, juce::StringArray (juce::String (two), juce::String (ten)));
    EXPECT_EQ (list->names, juce::StringArray ("Two", "Ten"));
    EXPECT_EQ (processor->getNumPrograms(), 2);
    EXPECT_EQ (processor->getProgramName (1), "Ten");
    EXPECT_EQ (processor->getProgramName (2), "");
    EXPECT_EQ (processor->getProgramName (-1), "");
    EXPECT_EQ (processor->vendorName, "Test Vendor") << "the vendor of the last file examined";

    EXPECT_EQ (processor->getLoadedPath().toStdString(), two);
    EXPECT_EQ (processor->getLoadedIndex(), 0);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_TRUE (processor->loadSucceeded.load());
    EXPECT_FALSE (processor->loadInProgress.load());
}

TEST_F (InstrumentLoading, AScanThatFindsInstrumentsStoresItsFolderAtOnceAndAnEmptyOneChangesNothing)
{
    addInstrument ("first.nse");
    start();
    const fs::path other = home.path ("Other Instruments");
    const auto otherInstrument = writeInstrument (other / "x.nse", { .name = "Other" });
    const fs::path empty = home.path ("Empty");
    fs::create_directories (empty);
    riff::writeFile (empty / "unreadable.nse", { 'N', 'S', 'X', ' ', 200, 0, 0, 0 });

    processor->scanInstrumentsFolder (juce::String (other.string()));
    ASSERT_TRUE (waitForLoader (*processor));
    EXPECT_EQ (home.storedValue (instrumentsKey), juce::String (other.string())) << "saved before the processor ends";
    EXPECT_EQ (processor->getLoadedPath().toStdString(), otherInstrument);

    const int started = processor->loadsStarted.load();
    processor->scanInstrumentsFolder (juce::String (empty.string()));
    ASSERT_TRUE (waitForLoader (*processor));
    EXPECT_EQ (processor->getNumPrograms(), 0);
    EXPECT_EQ (processor->getLoadedIndex(), -1);
    EXPECT_EQ (processor->vendorName, "") << "the last file examined could not be read";
    EXPECT_EQ (processor->loadsStarted.load(), started) << "nothing to load";
    EXPECT_EQ (processor->getInstrumentsFolder(), juce::String (empty.string()));
    EXPECT_EQ (home.storedValue (instrumentsKey), juce::String (other.string()));
}

TEST_F (InstrumentLoading, AStoredFolderThatIsGoneGivesWayToTheDefaultSearchPath)
{
    home.storeValue (instrumentsKey, juce::String (home.path ("deleted").string()));
    CNSP fresh;
    // In this test program the plug-in's code sits in the test executable itself.
    const auto beside = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getSiblingFile ("nsp_plugin_tests.instruments");
    const juce::StringArray expected { beside.getFullPathName(),
                                       (home.dataHome() / "Qarsten Instrument Sounds/Demo - Velmora/Instruments").string(),
                                       (home.systemData() / "Qarsten Instrument Sounds/Demo - Velmora/Instruments").string() };
    EXPECT_EQ (fresh.getInstrumentsFolder(), expected.joinIntoString (";"));
    EXPECT_EQ (fresh.getModuleHomeFolder(), beside.getParentDirectory());
    EXPECT_EQ (home.storedValue (instrumentsKey), juce::String (home.path ("deleted").string()))
        << "only a scan that finds instruments replaces the stored folder";
}

TEST_F (InstrumentLoading, AProgramChangeLoadsThatInstrumentAndAskingAgainDoesNothing)
{
    addInstrument ("a.nse", { .name = "A" });
    const auto b = addInstrument ("b.nse", { .name = "B" });
    start();
    const int started = processor->loadsStarted.load();

    processor->setCurrentProgram (1);
    ASSERT_TRUE (waitForLoader (*processor));
    EXPECT_EQ (processor->getLoadedPath().toStdString(), b);
    EXPECT_EQ (processor->getCurrentProgram(), 1);
    EXPECT_EQ (processor->getLoadedIndex(), 1);
    EXPECT_EQ (processor->loadsStarted.load(), started + 1);

    for (const int again : { 1, 7, -1 })
        processor->setCurrentProgram (again);
    ASSERT_TRUE (waitForLoader (*processor));
    EXPECT_EQ (processor->loadsStarted.load(), started + 1);
    EXPECT_EQ (processor->getLoadedPath().toStdString(), b);
}

TEST_F (InstrumentLoading, RescanningTheFolderOfTheLoadedInstrumentKeepsItsPlaceForTheNextButton)
{
    addInstrument ("a.nse", { .name = "A" });
    const auto b = addInstrument ("b.nse", { .name = "B" });
    start();
    ASSERT_EQ (processor->getLoadedIndex(), 0);

    // The first instrument of the new list is the one already loaded, so nothing loads.
    processor->scanInstrumentsFolder (juce::String (folder.string()));
    ASSERT_TRUE (waitForLoader (*processor));
    EXPECT_EQ (processor->getLoadedIndex(), 0);

    // What the editor's next button asks for.
    processor->loadInstrument (processor->getLoadedIndex() + 1, {}, {}, false);
    ASSERT_TRUE (waitForLoader (*processor));
    EXPECT_EQ (processor->getLoadedPath().toStdString(), b);
    EXPECT_EQ (processor->getLoadedIndex(), 1);
}

TEST_F (InstrumentLoading, AFailedLoadIsReportedOnceAnEditorIsOnScreenAndKeepsThePreviousInstrument)
{
    controlTest::ignoreXErrors();
    const auto good = addInstrument ("good.nse");
    start();
    ChangeCounter changes;
    processor->addListener (&changes);

    const std::string missing = instrumentPath ("missing.nse").string();
    const juce::String report = "Unable to load this instrument: " + juce::String (missing);
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        load (missing);
        pumpFor (300);
        EXPECT_TRUE (ui->messageTexts.empty()) << "not while the window is not on screen";
        EXPECT_FALSE (processor->loadSucceeded.load());
        EXPECT_EQ (processor->getLoadedPath().toStdString(), good);
        EXPECT_EQ (changes.programChanges, 0);

        controlTest::showOnDesktop (*editor);
        ASSERT_TRUE (pumpUntil ([this] { return ui->messageTexts.size() == 1; }));
        EXPECT_EQ (ui->messageTitles[0], "Demo - Velmora");
        EXPECT_EQ (ui->messageTexts[0], report);
        EXPECT_TRUE (ui->everyCallOnMessageThread);

        load (good);
        ASSERT_TRUE (pumpUntil ([&changes] { return changes.programChanges == 1; })) << "a success tells the host";
        EXPECT_TRUE (processor->loadSucceeded.load());
        pumpFor (200);
        EXPECT_EQ (ui->messageTexts.size(), 1u) << "each report once";
    }

    load (missing);
    pumpFor (300);
    EXPECT_EQ (ui->messageTexts.size(), 1u) << "no editor, no message box";
    EXPECT_EQ (changes.programChanges, 1);
    EXPECT_EQ (processor->getLoadedPath().toStdString(), good);

    // The next editor reports it, though it reloads the last instrument at once.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    controlTest::showOnDesktop (*editor);
    ASSERT_TRUE (pumpUntil ([this] { return ui->messageTexts.size() == 2; }));
    EXPECT_EQ (ui->messageTexts[1], report);
    EXPECT_TRUE (waitForLoader (*processor));
    editor.reset();
    processor->removeListener (&changes);
}

TEST_F (InstrumentLoading, AMovedSampleIsFoundBesideItThenInTheStoredFolderThenWhereTheUserPoints)
{
    const fs::path library = home.path ("Library");
    const fs::path elsewhere = home.path ("Elsewhere");
    writeTone (instrumentPath ("Kit/Old/deep/C4.WAV"));   // below the folder it was named in
    writeTone (library / "Strings/d4.wav");
    writeTone (elsewhere / "e4.wav");
    home.storeValue ("missing folder", juce::String (library.string()));
    addInstrument ("a first.nse");
    const auto kit = addInstrument ("Kit/kit.nse",
                                    { .groups = { { .sample = "Old/c4.wav" }, { .sample = "Gone/d4.wav" }, { .sample = "Lost/e4.wav" } } },
                                    false);

    start (juce::File (elsewhere.string()));
    processor->setEditorVisible (true);   // a user who can answer
    load (kit);

    for (int group = 0; group < 3; ++group)
        EXPECT_EQ (zoneCountOf (*processor, group), 1) << "group " << group;
    ASSERT_EQ (ui->chooserTitles.size(), 1u) << "only the sample no search found asks the user";
    EXPECT_EQ (ui->chooserTitles[0], "Locate Sample Folder for e4.wav");
    EXPECT_EQ (ui->chooserStarts[0], juce::File (library.string()));
    EXPECT_EQ (processor->getSettingsFile().getValue ("missing folder"), juce::String (elsewhere.string()));
    EXPECT_EQ (processor->missingSampleCount(), 0);
    EXPECT_TRUE (ui->everyCallOnMessageThread);
    EXPECT_GE (ui->waitCursorShows, 1);
    EXPECT_TRUE (pumpUntil ([this] { return ui->waitCursorHides == ui->waitCursorShows; }));

    processor.reset();
    EXPECT_EQ (home.storedValue ("missing folder"), juce::String (elsewhere.string())) << "saved when the processor ends";
}

// Regression: names that are no UTF-8 reached the file system as other bytes, so such a
// folder's instruments were neither listed nor loaded, nor its moved samples found.
TEST_F (InstrumentLoading, AFolderWhoseNameIsNoUtf8IsListedLoadedAndSearchedForMovedSamplesByItsBytes)
{
    const auto kit = addInstrument ("\xFF\xFE/kit.nse", { .name = "Kit", .groups = { { .sample = "Old/c4.wav" } } }, false);
    writeTone (instrumentPath ("\xFF\xFE/Old/deep/c4.wav"));   // below the folder it was named in

    start();

    const auto list = processor->instrumentList();
    ASSERT_EQ (list->files.size(), 1);
    EXPECT_EQ (CPathText::toBytes (list->files[0]), kit);
    EXPECT_EQ (list->names[0], "Kit");
    EXPECT_TRUE (processor->loadSucceeded.load());
    EXPECT_EQ (CPathText::toBytes (processor->getLoadedPath()), kit);
    EXPECT_EQ (zoneCountOf (*processor, 0), 1) << "the moved sample is found below the instrument's folder";
    EXPECT_EQ (processor->missingSampleCount(), 0);
}

// While the plug-in is created, scanned by a host or restored with a session, no editor is on
// screen and nobody could answer a chooser: the load goes on without the samples it cannot
// find, and the editor offers to locate them later.
TEST_F (InstrumentLoading, WithNoEditorOnScreenAMissingSampleIsLeftOutWithoutAskingAndTheRestPlays)
{
    const auto kit = addKitMissingTwoSamples();
    const auto other = addInstrument ("z other.nse");
    start();

    struct Case { const char* label; std::function<void()> load; };
    const Case cases[] {
        { "first load at construction", [] {} },
        { "program change from the host", [&] { load (other); processor->setCurrentProgram (0); ASSERT_TRUE (waitForLoader (*processor)); } },
        { "session restored", [&] { load (other); restore (juce::MemoryBlock (kit.c_str(), kit.size() + 1)); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        c.load();
        EXPECT_EQ (processor->getLoadedPath().toStdString(), kit);
        EXPECT_TRUE (processor->loadSucceeded.load());
        EXPECT_TRUE (ui->chooserTitles.empty()) << "nobody asked";
        EXPECT_EQ (ui->waitCursorShows, 0) << "no cursor without a window";
        EXPECT_EQ (processor->missingSampleCount(), 2);
        EXPECT_EQ (processor->getMissingSamples(),
                   juce::StringArray (juce::String (instrumentPath ("Lost/gone.wav").string()),
                                      juce::String (instrumentPath ("Lost/away.wav").string())));
        const auto buffer = playNote (*processor);
        EXPECT_GT (pairPeak (buffer, 0), 0.01f) << "the sample that is there plays";
        EXPECT_EQ (pairPeak (buffer, 1), 0.0f);
        EXPECT_EQ (pairPeak (buffer, 2), 0.0f);
    }
}

TEST_F (InstrumentLoading, LocatingTheMissingSamplesReadsTheInstrumentAgainWithItsCurrentSettings)
{
    const fs::path library = home.path ("Moved Library");
    writeTone (library / "Strings/gone.wav", 2);
    writeTone (library / "Strings/away.wav", 3);
    const auto kit = addKitMissingTwoSamples();
    home.storeValue ("missing folder", juce::String (home.path ("Stored").string()));
    start();
    ASSERT_EQ (processor->missingSampleCount(), 2);
    storeField (engineOf (*processor).settings.volume, 0.25f);   // the user's change since
    engineOf (*processor).updateSettings();

    ui->immediateAnswer = juce::File();   // cancelled
    processor->locateMissingSamples();
    ASSERT_TRUE (waitForLoader (*processor));
    EXPECT_EQ (processor->missingSampleCount(), 2) << "a cancelled chooser changes nothing";
    EXPECT_EQ (processor->loadsStarted.load(), processor->loadsFinished.load());

    ui->chooserTitles.clear();
    ui->immediateAnswer = juce::File (library.string());
    const int started = processor->loadsStarted.load();
    processor->locateMissingSamples();
    ASSERT_TRUE (pumpUntil ([&] { return processor->loadsStarted.load() > started; }));
    ASSERT_TRUE (waitForLoader (*processor));

    ASSERT_EQ (ui->chooserTitles.size(), 1u) << "asked once, not again for the second sample";
    EXPECT_EQ (ui->chooserTitles[0], "Locate Sample Folder for gone.wav");
    EXPECT_EQ (ui->chooserStarts[0], juce::File (home.path ("Stored").string()));
    EXPECT_EQ (processor->getSettingsFile().getValue ("missing folder"), juce::String (library.string()));
    EXPECT_EQ (processor->getLoadedPath().toStdString(), kit);
    EXPECT_EQ (processor->missingSampleCount(), 0);
    EXPECT_TRUE (processor->getMissingSamples().isEmpty());
    EXPECT_EQ (loadField (engineOf (*processor).settings.volume), 0.25f) << "the settings are kept";
    const auto buffer = playNote (*processor);
    for (int pair = 0; pair < 3; ++pair)
        EXPECT_GT (pairPeak (buffer, pair), 0.001f) << "pair " << pair;
}

TEST_F (InstrumentLoading, AfterThreeFailedAnswersInOneFileTheUserIsNotAskedAgain)
{
    const fs::path emptyFolder = home.path ("Nothing Here");
    fs::create_directories (emptyFolder);
    struct Case { const char* label; juce::File answer; juce::String stored; };
    const Case cases[] {
        { "a folder without the samples", juce::File (emptyFolder.string()), juce::String (emptyFolder.string()) },
        { "cancelled", juce::File(), juce::String() },
    };

    TestInstrument fiveMissing;
    fiveMissing.groups.clear();
    for (int i = 1; i <= 5; ++i)
        fiveMissing.groups.push_back ({ .sample = "m" + std::to_string (i) + ".wav" });
    const auto path = addInstrument ("missing samples.nse", fiveMissing, false);
    const auto other = addInstrument ("z other.nse");
    start (juce::File());
    processor->setEditorVisible (true);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        processor->getSettingsFile().removeValue ("missing folder");
        ui->chooserTitles.clear();
        ui->immediateAnswer = c.answer;
        load (other);
        load (path);
        EXPECT_EQ (ui->chooserTitles.size(), 3u);
        EXPECT_TRUE (processor->loadSucceeded.load()) << "the rest of the instrument loads";
        EXPECT_EQ (zoneCountOf (*processor, 4), 0);
        EXPECT_EQ (processor->missingSampleCount(), 5) << "every sample left out is counted";
        EXPECT_EQ (processor->getSettingsFile().getValue ("missing folder"), c.stored);
    }
}

TEST_F (InstrumentLoading, AWindowsPathIsLookedForByItsFileNameInTheStoredFolder)
{
    const fs::path library = home.path ("Library");
    writeTone (library / "Piano/c4.wav");
    home.storeValue ("missing folder", juce::String (library.string()));
    addInstrument ("windows.nse", { .groups = { { .sample = "C:\\Samples\\Piano\\c4.wav" } } }, false);
    start();
    EXPECT_EQ (zoneCountOf (*processor, 0), 1);
    EXPECT_TRUE (ui->chooserTitles.empty());
}

TEST_F (InstrumentLoading, AStoredFolderThatIsAFileSystemRootIsNotSearched)
{
    // /etc/passwd lies below "/", but a search of the whole disk is never made.
    addInstrument ("root.nse", { .groups = { { .sample = "passwd" } } }, false);
    home.storeValue ("missing folder", "/");
    start (juce::File());
    EXPECT_EQ (zoneCountOf (*processor, 0), 0);
    EXPECT_EQ (processor->missingSampleCount(), 1);
}

TEST_F (InstrumentLoading, SearchingForAMovedSampleNeedsNoMessageThread)
{
    addInstrument ("a.nse");
    start();
    writeTone (instrumentPath ("Moved/Old/sub/c4.wav"));
    const auto moved = addInstrument ("Moved/moved.nse", { .groups = { { .sample = "Old/c4.wav" } } }, false);

    processor->loadInstrument (-1, juce::String (moved), {}, false);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! processor->isLoaderIdle() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));   // no message is dispatched

    ASSERT_TRUE (processor->isLoaderIdle());
    EXPECT_EQ (processor->getLoadedPath().toStdString(), moved);
    EXPECT_EQ (zoneCountOf (*processor, 0), 1);
}

// Regression: a load that failed after a later one was asked for left its report in the
// session behind that later load's success, so the host read that its instrument had failed.
TEST_F (InstrumentLoading, ALoadThatFailsWhileAnotherIsQueuedIsNotReportedOnceThatOneLoads)
{
    const auto first = addInstrument ("a first.nse");
    // Read as far as its second zone only once the user has answered for the first.
    const auto failing = addInstrument ("b failing.nse", { .groups = { { .sample = "Lost/tone.wav" }, { .sample = "here.wav" } } }, false);
    writeTone (instrumentPath ("here.wav"));
    fs::resize_file (failing, fs::file_size (failing) - 16);
    start();
    processor->setEditorVisible (true);
    processor->loadInstrument (-1, juce::String (failing), {}, false);
    ASSERT_TRUE (pumpUntil ([this] { return ui->chooserTitles.size() == 1; }));

    processor->loadInstrument (-1, juce::String (first), {}, false);   // queued behind it
    ui->answer (juce::File());
    ASSERT_TRUE (waitForLoader (*processor));

    EXPECT_TRUE (processor->loadSucceeded.load());
    const auto saved = savedSession();
    EXPECT_EQ (saved.path, first);
    ASSERT_TRUE (saved.records.has_value());
    EXPECT_FALSE (saved.records->loadFailure.has_value()) << "reported: " << saved.records->loadFailure->path;
}

// Loads of an instrument whose sample only the user can find stop at the chooser until the
// test answers it.
class LoadWaitingForTheUser : public LoadingFixture
{
protected:
    void SetUp() override
    {
        first = addInstrument ("a first.nse", { .groups = { { .outputPair = 0 } } });
        waiting = addInstrument ("b waiting.nse", { .groups = { { .outputPair = 3, .sample = "Lost/tone.wav" } } }, false);
        writeTone (home.path ("Found/tone.wav"));
        start();
        processor->setEditorVisible (true);
        processor->loadInstrument (-1, juce::String (waiting), {}, false);
        ASSERT_TRUE (pumpUntil ([this] { return ui->chooserTitles.size() == 1; }));
    }

    juce::File foundFolder() const { return juce::File (home.path ("Found").string()); }

    std::string first, waiting;
};

TEST_F (LoadWaitingForTheUser, TheHostHearsSilenceDuringTheReadAndTheInstrumentAfterIt)
{
    for (int block = 0; block < 3; ++block)
    {
        const auto buffer = playNote (*processor);
        EXPECT_EQ (buffer.getMagnitude (0, buffer.getNumSamples()), 0.0f) << "block " << block;
    }

    ui->answer (foundFolder());
    ASSERT_TRUE (waitForLoader (*processor));
    EXPECT_EQ (processor->getLoadedPath().toStdString(), waiting);
    const auto buffer = playNote (*processor);
    EXPECT_GT (pairPeak (buffer, 3), 0.01f);
    EXPECT_EQ (pairPeak (buffer, 0), 0.0f);
}

TEST_F (LoadWaitingForTheUser, ASecondRequestQueuesBehindTheReadAndRunsAfterIt)
{
    const auto before = std::chrono::steady_clock::now();
    processor->loadInstrument (-1, juce::String (first), {}, false);
    EXPECT_LT (std::chrono::steady_clock::now() - before, std::chrono::seconds (3)) << "waits at most a second";

    ui->answer (juce::File());
    ASSERT_TRUE (waitForLoader (*processor));
    EXPECT_EQ (processor->getLoadedPath().toStdString(), first);
    EXPECT_EQ (processor->loadsFinished.load(), processor->loadsStarted.load());
}

TEST_F (LoadWaitingForTheUser, ASampleRateGivenMeanwhileTakesEffectWhenTheLoadEnds)
{
    processor->prepareToPlay (48000.0, 512);   // must not wait for the loader
    EXPECT_EQ (engineOf (*processor).getSampleRate(), 44100.0f);
    ui->answer (foundFolder());
    ASSERT_TRUE (waitForLoader (*processor));
    EXPECT_EQ (engineOf (*processor).getSampleRate(), 48000.0f);
}

TEST_F (LoadWaitingForTheUser, TheHostsCallsMeanwhileReturnAtOnceAndLeaveTheEngineToTheLoad)
{
    // From a thread of the host's own, as a VST3 host stops, activates and saves the plug-in.
    auto host = std::async (std::launch::async, [this]
    {
        processor->reset();
        processor->prepareToPlay (96000.0, 256);
        juce::MemoryBlock block;
        processor->getStateInformation (block);
    });
    const bool returned = host.wait_for (std::chrono::seconds (5)) == std::future_status::ready;
    EXPECT_TRUE (returned) << "none of them waits for the load, which waits for the user";
    EXPECT_TRUE (engineOf (*processor).isBusy()) << "the load still has the instrument";
    EXPECT_EQ (engineOf (*processor).getSampleRate(), 44100.0f);

    ui->answer (foundFolder());
    host.wait();
    ASSERT_TRUE (waitForLoader (*processor));
    EXPECT_EQ (engineOf (*processor).getSampleRate(), 96000.0f);
    EXPECT_GT (pairPeak (playNote (*processor), 3), 0.01f) << "the loaded instrument plays";
}

TEST_F (LoadWaitingForTheUser, TheSessionSavedMeanwhileNamesTheRequestedInstrument)
{
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    ASSERT_GT (block.getSize(), waiting.size());
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (block.getData())), juce::String (waiting));

    ui->answer (foundFolder());
    ASSERT_TRUE (waitForLoader (*processor));
    block.reset();
    processor->getStateInformation (block);
    EXPECT_EQ (block.getSize(), waiting.size() + 1 + 592 + 8 + 580) << "the records of the loaded instrument";
}

TEST_F (LoadWaitingForTheUser, DestroyingTheProcessorMeanwhileEndsTheLoadWithoutWaitingForTheUser)
{
    const auto before = std::chrono::steady_clock::now();
    processor.reset();
    EXPECT_LT (std::chrono::steady_clock::now() - before, std::chrono::seconds (5));
    pumpFor (100);   // what the load posted must not reach the destroyed processor
    EXPECT_EQ (ui->messageTexts.size(), 0u);
    EXPECT_EQ (ui->waitCursorHides, ui->waitCursorShows) << "no wait cursor left behind";
}
