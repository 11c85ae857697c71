// The plug-in's own dialogs, as JUCE shows them.
#include "processor/CUserInterface.h"

#include "ControlTestSupport.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

// A loader waiting for the locate-sample chooser waits until its answer comes; a chooser the
// editor opens meanwhile must not leave that wait without an answer.
TEST (UserInterface, aChooserReplacedByANewOneAnswersAsCancelled)
{
    controlTest::ignoreXErrors();   // the chooser is a window of its own
    auto ui = makeJuceUserInterface();
    std::optional<juce::File> folderAnswer, fileAnswer;
    const juce::File home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    ui->chooseFolder ("Locate Sample Folder for c4.wav", home, [&] (const juce::File& f) { folderAnswer = f; });
    nsptest::pumpUntil ([] { return false; }, 100);
    EXPECT_FALSE (folderAnswer.has_value()) << "still open";

    ui->chooseFile ("Open Instrument", home, "*.nse", [&] (const juce::File& f) { fileAnswer = f; });
    EXPECT_TRUE (nsptest::pumpUntil ([&] { return folderAnswer.has_value(); }, 2000));
    EXPECT_EQ (folderAnswer, juce::File());
    EXPECT_FALSE (fileAnswer.has_value());

    ui.reset();
    nsptest::pumpUntil ([] { return false; }, 100);
    EXPECT_FALSE (fileAnswer.has_value()) << "not answered once the dialogs are gone";
}
