// The panel keyboard's note names.
#include "editor/CPlayerKeyboard.h"

#include <gtest/gtest.h>

TEST (PlayerKeyboard, NamesOnlyTheCKeysAndOnlyWhenAsked)
{
    juce::MidiKeyboardState state;
    CPlayerKeyboard keyboard (state);
    EXPECT_FALSE (keyboard.getShowNoteNames());
    EXPECT_EQ (keyboard.getOrientation(), juce::MidiKeyboardComponent::horizontalKeyboard);

    for (int note = 0; note < 128; ++note)
        EXPECT_EQ (keyboard.getWhiteNoteText (note), "") << note;

    keyboard.setShowNoteNames (true);
    for (int note = 0; note < 128; ++note)
    {
        const auto text = keyboard.getWhiteNoteText (note);
        if (note % 12 == 0)
            EXPECT_EQ (text, "C" + juce::String (note / 12 - 2)) << note;
        else
            EXPECT_EQ (text, "") << note;
    }
    EXPECT_EQ (keyboard.getWhiteNoteText (60), "C3");

    // The octave numbering follows the keyboard's setting for middle C.
    keyboard.setOctaveForMiddleC (4);
    EXPECT_EQ (keyboard.getWhiteNoteText (60), "C4");
}
