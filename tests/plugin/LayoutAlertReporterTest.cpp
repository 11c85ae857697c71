// The product's layout error report: an asynchronous message box with one button.
#include "ControlTestSupport.h"

#include "editor/CLayoutAlertReporter.h"
#include "editor/CLayoutReader.h"

#include <gtest/gtest.h>

TEST (LayoutAlertReporter, showsAMessageBoxWithTheTitleAndOneOkButton)
{
    controlTest::ignoreXErrors();
    CLayoutAlertReporter reporter;
    EXPECT_FALSE (CLayoutReader::read (juce::String ("<layout/>"), reporter).has_value());

    auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), CLayoutReader::noPlayerTitle);
    ASSERT_EQ (box->getNumButtons(), 1);
    juce::StringArray buttons;
    for (auto* child : box->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.add (button->getButtonText());
    EXPECT_EQ (buttons, juce::StringArray ("OK"));

    box->exitModalState (0);
    controlTest::runMessages (50);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}
