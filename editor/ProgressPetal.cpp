/*
 * Fills the stored path through its transform in one grey at 80% opacity (alpha 0xCC).
 */
#include "editor/ProgressPetal.h"

ProgressPetal::ProgressPetal (const juce::AffineTransform& rotation, const juce::Path& petal)
    : transform (rotation), path (petal)
{
}

void ProgressPetal::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xCC555555));
    g.fillPath (path, transform);
}
