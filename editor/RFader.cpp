/*
 * Maps a value from 0 to 1 to the thumb's pixel offset, and mouse positions back to a value. The
 * mouse handlers change the value through setValue, which limits, stores, repaints and notifies. A
 * press on the thumb sets dragging, which decides whether later moves drag it or the release makes
 * it jump.
 */
#include "editor/RFader.h"

#include "editor/RFaderDelegate.h"

#include <cmath>

void RFader::setThumb (const juce::Image& picture)
{
    thumb = picture;
    repaint();
}

void RFader::setValue (float v, bool flag, bool notify)
{
    // A NaN would pass both the limit and the equality test below, then reach thumbStart's
    // conversion to int, which is undefined for it.
    if (std::isnan (v))
        return;
    v = juce::jlimit (0.0f, 1.0f, v);
    if (v == value)
        return;

    value = v;
    repaint();
    if (notify && delegate != nullptr)
        delegate->faderValueChanged (this, flag);
}

void RFader::setVertical (bool shouldBeVertical)
{
    vertical = shouldBeVertical;
    repaint();
}

int RFader::thumbLength() const
{
    return vertical ? thumb.getHeight() : thumb.getWidth();
}

// The distance the thumb can move; 0 or less when the thumb fills the fader, and then
// the mouse cannot place it.
int RFader::travel() const
{
    return (vertical ? getHeight() : getWidth()) - thumbLength();
}

int RFader::thumbStart() const
{
    // The vertical axis is flipped because y grows downward: with 100 pixels of travel, value 0.75
    // puts the thumb 25 pixels from the top.
    return static_cast<int> (static_cast<float> (travel()) * (vertical ? 1.0f - value : value));
}

float RFader::axisPosition (juce::Point<float> position) const
{
    return vertical ? position.y : position.x;
}

void RFader::mouseDown (const juce::MouseEvent& e)
{
    const int press = juce::roundToInt (axisPosition (e.position));
    const int start = thumbStart();
    if (press >= start && press < start + thumbLength())
    {
        dragOffset = start;
        dragging = true;
    }
}

void RFader::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging || travel() <= 0)
        return;

    const float moved = axisPosition (e.position) - axisPosition (e.mouseDownPosition);
    // Measuring from the press keeps rounding from adding up: a vertical thumb that started at 25
    // and moved 10 gives 35, so 0.65 with 100 pixels of travel.
    const float start = static_cast<float> (juce::roundToInt (moved) + dragOffset);
    const float proportion = start / static_cast<float> (travel());
    setValue (vertical ? 1.0f - proportion : proportion, false, true);
}

void RFader::mouseUp (const juce::MouseEvent& e)
{
    if (! dragging && travel() > 0)
    {
        // The thumb's leading edge, not its centre, lands on the release point.
        const float proportion = axisPosition (e.position) / static_cast<float> (travel());
        setValue (vertical ? 1.0f - proportion : proportion, true, true);
    }
    dragging = false;
}

void RFader::mouseDoubleClick (const juce::MouseEvent&)
{
    setValue (defaultValue, true, true);
}

void RFader::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    setValue (value + (vertical ? wheel.deltaY : wheel.deltaX), true, true);
}

void RFader::paint (juce::Graphics& g)
{
    if (! thumb.isValid() || ! isEnabled())
        return;

    if (vertical)
        g.drawImageAt (thumb, 0, thumbStart());
    else
        g.drawImageAt (thumb, thumbStart(), 0);
}
