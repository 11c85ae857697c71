/*
 * Fills and lays out the strip that counts missing samples. showCount sets both the text and the
 * visibility, and does nothing when the count has not changed, while clicks on the button go
 * straight to the callback given at construction.
 */
#include "editor/CMissingSamplesBar.h"

CMissingSamplesBar::CMissingSamplesBar (std::function<void()> onLocate)
{
    count.setColour (juce::Label::textColourId, juce::Colours::white);
    locate.onClick = std::move (onLocate);
    addAndMakeVisible (count);
    addAndMakeVisible (locate);
    // Hidden to match shownCount's starting 0: a first showCount (0) returns early and would not
    // hide it.
    setVisible (false);
}

juce::String CMissingSamplesBar::countText (int missing)
{
    return missing == 1 ? juce::String ("1 sample is missing: its keys are silent.")
                        : juce::String (missing) + " samples are missing: their keys are silent.";
}

void CMissingSamplesBar::showCount (int missing)
{
    if (missing == shownCount)
        return;
    shownCount = missing;
    count.setText (countText (missing), juce::dontSendNotification);
    setVisible (missing > 0);
}

void CMissingSamplesBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF602020));
}

void CMissingSamplesBar::resized()
{
    auto area = getLocalBounds().reduced (4, 3);
    locate.setBounds (area.removeFromRight (170));
    count.setBounds (area);
}
