// The editor's window before any instrument is there to show.
#include "EditorOnScreen.h"

using namespace screentest;

TEST_F (EditorOnScreen, anEmptyInstrumentsFolderShowsAGreyWindowOfSixHundredByTwoHundredFifty)
{
    openEditor ({ 0, 0, 600, 250 });
    const juce::Image shot = shoot ("no-instruments");
    EXPECT_GT (shareOf (shot, shot.getBounds(), windowGrey, 4), 0.8f);
}
