// The editor's window before any instrument is there to show.
#include "EditorOnScreen.h"

using namespace screentest;

TEST_F (EditorOnScreen, anEmptyInstrumentsFolderShowsAGreyWindowThatSaysSoWithAButtonInTheMiddle)
{
    openEditor ({ 0, 0, 600, 250 });
    const juce::Image shot = shoot ("no-instruments");
    EXPECT_GT (shareOf (shot, shot.getBounds(), windowGrey, 4), 0.8f);
    EXPECT_GT (shareOf (shot, { 0, 80, 600, 30 }, juce::Colours::black, 48), 0.002f) << "the text above the button";
    EXPECT_LT (shareOf (shot, { 225, 110, 150, 30 }, windowGrey, 4), 0.5f) << "the button of 150 x 30 in the middle";
    EXPECT_GT (shareOf (shot, { 0, 0, 600, 80 }, windowGrey, 0), 0.99f) << "nothing else";
}
