// The editor's window before any instrument is there to show.
#include "EditorOnScreen.h"

using namespace screentest;

TEST_F (EditorOnScreen, AnEmptyInstrumentsFolderShowsAGreyWindowThatSaysSoWithAButtonInTheMiddle)
{
    openEditor ({ 0, 0, 600, 250 });
    expectOnScreen ("no-instruments", {
        { "grey all over", showsMoreThan (0.8f, { 0, 0, 600, 250 }, windowGrey, 4) },
        { "the text above the button", showsMoreThan (0.002f, { 0, 80, 600, 30 }, juce::Colours::black, 48) },
        { "the button of 150 x 30 in the middle",
          [] (const auto& s) { return shareOf (s, { 225, 110, 150, 30 }, windowGrey, 4) < 0.5f; } },
        { "nothing above the text", showsMoreThan (0.99f, { 0, 0, 600, 80 }, windowGrey, 0) },
    });
}
