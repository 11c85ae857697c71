#pragma once

#include "editor/CPlayerLayout.h"

// What a panel shows when its instrument's layout cannot be read: a strip across the top
// with the instrument's name and the button of the instrument menu, so that the user can
// still reach another instrument (an LV2 host or the Standalone has no program list to do
// it with). The panel puts its "Choose folder..." button on the strip beside them.
class CLayoutFallback
{
public:
    // The strip, darkened by the panel so its controls read on any picture.
    static constexpr int stripHeight = 44;
    // Where the panel's "Choose folder..." button goes.
    static juce::Rectangle<int> chooseFolderBounds() { return { 470, 10, 118, 24 }; }

    // Any thread; allocates. The fallback layout, read: a panel of the default size.
    static CPlayerLayout layout();
};
