// The plug-in's own dialogs, as JUCE shows them.
#include "processor/CUserInterface.h"

#include "ControlTestSupport.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

// A loader waiting for the locate-sample chooser waits until its answer comes; a chooser the
// editor opens meanwhile must not leave that wait without an answer.
TEST (UserInterface, AChooserReplacedByANewOneAnswersAsCancelled)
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

namespace
{
juce::StringArray buttonTextsOf (const juce::AlertWindow& box)
{
    juce::StringArray texts;
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            texts.add (button->getButtonText());
    return texts;
}
} // namespace

// The failure and layout boxes: shown at once without waiting for the user, with one "OK".
TEST (UserInterface, MessageAndLayoutErrorBoxesHaveTheirTitleAndOneOkButton)
{
    controlTest::ignoreXErrors();
    auto ui = makeJuceUserInterface();
    struct Case { const char* title; std::function<void()> show; };
    const Case cases[] {
        { "Demo - Velmora", [&] { ui->showMessage ("Demo - Velmora", "Unable to load this instrument: /x.nse"); } },
        { "Layout XML Format Error", [&] { ui->showLayoutError ("Layout XML Format Error", "no element found"); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        c.show();
        auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getName(), c.title);
        EXPECT_EQ (buttonTextsOf (*box), juce::StringArray ("OK"));
        box->exitModalState (0);
        nsptest::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 1000);
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    }
}
