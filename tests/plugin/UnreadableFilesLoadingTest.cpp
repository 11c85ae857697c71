// The processor's loader and folder scan given a named pipe where an instrument or a sample
// should be, or a folder in a sample's place. A pipe once held the loader thread (and the
// host that waits for it when it closes the plug-in) or the scan on the message thread for
// ever; a sample that is there but unreadable was counted as missing and searched for.
#include "LoadingFixture.h"

#include "tests/core/NamedPipes.h"

#include <string>

using namespace nsptest;

namespace
{
class UnreadableFilesLoading : public LoadingFixture
{
};

TEST_F (UnreadableFilesLoading, ASampleThatIsAPipeOrAFolderIsLeftOutWithoutAskingAndTheReportSaysWhy)
{
    const fs::path pipe = instrumentPath ("pipe.wav"), folderSample = instrumentPath ("folder.wav");
    addInstrument ("a first.nse");
    const auto kit = addInstrument ("kit.nse", { .groups = { { .outputPair = 0, .sample = "here.wav" },
                                                             { .outputPair = 1, .sample = "pipe.wav" },
                                                             { .outputPair = 2, .sample = "folder.wav" } } },
                                    false);
    writeTone (instrumentPath ("here.wav"));
    ASSERT_TRUE (nsetest::makeNamedPipe (pipe));
    fs::create_directories (folderSample);
    const nsetest::PipeWatchdog watchdog ({ pipe });

    start (juce::File (home.path ("Elsewhere").string()));
    processor->setEditorVisible (true);   // a user who could answer a chooser
    load (kit);

    EXPECT_FALSE (watchdog.fired()) << "the loader waited on the pipe";
    EXPECT_TRUE (processor->loadSucceeded.load());
    EXPECT_TRUE (ui->chooserTitles.empty()) << "a sample that is there has not moved";
    EXPECT_EQ (processor->missingSampleCount(), 0);
    EXPECT_TRUE (processor->getMissingSamples().isEmpty());
    EXPECT_EQ (processor->takeLoadFailureReport(), juce::String ("2 samples cannot be read, so their keys are silent:\n")
                                                       + juce::String (pipe.string()) + ": not a regular file\n"
                                                       + juce::String (folderSample.string()) + ": is a directory");
    const auto buffer = playNote (*processor);
    EXPECT_GT (pairPeak (buffer, 0), 0.01f) << "the sample that is there plays";
    EXPECT_EQ (pairPeak (buffer, 1), 0.0f);
    EXPECT_EQ (pairPeak (buffer, 2), 0.0f);

    load (instrumentPath ("a first.nse").string());
    EXPECT_TRUE (processor->takeLoadFailureReport().isEmpty()) << "a load that goes well says nothing";
}

TEST_F (UnreadableFilesLoading, ANamedPipeAmongTheInstrumentsIsLeftOutOfTheListAndItsLoadFailsSayingWhy)
{
    const fs::path pipe = instrumentPath ("b pipe.nse");
    const auto good = addInstrument ("a good.nse");
    ASSERT_TRUE (nsetest::makeNamedPipe (pipe));
    const nsetest::PipeWatchdog watchdog ({ pipe });

    start();
    EXPECT_EQ (processor->instrumentList()->files, juce::StringArray (juce::String (good)));
    EXPECT_EQ (processor->getLoadedPath().toStdString(), good);

    load (pipe.string());
    EXPECT_FALSE (watchdog.fired()) << "the scan or the loader waited on the pipe";
    EXPECT_FALSE (processor->loadSucceeded.load());
    EXPECT_EQ (processor->takeLoadFailureReport(),
               "Unable to load this instrument: " + juce::String (pipe.string()) + " (not a regular file)");
    EXPECT_EQ (processor->getLoadedPath().toStdString(), good);
}
} // namespace
