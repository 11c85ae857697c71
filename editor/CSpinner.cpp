/*
 * Draws a still ring of petals and, on each timer tick, flashes one petal further round it.
 * paint() computes the petal's shape and place, which the timer then reuses for the moving petal.
 */
#include "editor/CSpinner.h"

#include "editor/ProgressPetal.h"

CSpinner::CSpinner()
{
    // Thirteen positions result, 0 to about 0.9996. The last nearly coincides with the first, so
    // paint() leaves it out and draws twelve.
    for (float turns = 0.0f; turns <= 1.0f; turns += 0.0833f)
        positions.push_back (turns);
    setBufferedToImage (true);
}

void CSpinner::visibilityChanged()
{
    if (isVisible())
        startTimer (tickMilliseconds);
    else
        stopTimer();
}

juce::AffineTransform CSpinner::rotationAt (float turns) const
{
    const float pivotX = static_cast<float> (getWidth()) / 2.0f;
    // Slightly above the middle: a height of 38 gives length 10, top 28 and pivot 18.9.
    const float pivotY = petalY - petalLength / 1.1f;
    return juce::AffineTransform::rotation (turns * juce::MathConstants<float>::twoPi, pivotX, pivotY);
}

void CSpinner::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    petalWidth = w / 11.0f;
    petalLength = h / 3.8f;
    petalX = w / 2.0f - petalWidth / 2.0f;
    petalY = h - petalLength;
    petalPath.clear();
    petalPath.addRoundedRectangle (petalX, petalY, petalWidth, petalLength, h / 40.0f);

    g.setColour (juce::Colour (0x4C555555));
    for (size_t i = 0; i + 1 < positions.size(); ++i)
        g.fillPath (petalPath, rotationAt (positions[i]));
}

void CSpinner::timerCallback()
{
    const int last = static_cast<int> (positions.size()) - 1;
    // Wraps to 1, not 0, because the last position already showed the petal at 0.
    position = position < last ? position + 1 : 1;

    // Removing a showing petal through the animator leaves a fading snapshot in its place.
    ProgressPetal petal (rotationAt (positions[static_cast<size_t> (position)]), petalPath);
    addAndMakeVisible (petal);
    petal.setBounds (getLocalBounds());
    juce::Desktop::getInstance().getAnimator().fadeOut (&petal, fadeMilliseconds);
}
