/*
 * Shows a slider as one frame cut from a film strip. Setting the strip fixes the frame count and
 * size; painting then picks the frame from the slider's value.
 */
#include "editor/CKnob.h"

void CKnob::setFilmStrip (const juce::Image& picture)
{
    filmStrip = picture;
    frameCount = 0;
    frameWidth = frameHeight = 0;
    if (! picture.isValid())
        return;

    const int width = picture.getWidth();
    const int height = picture.getHeight();
    vertical = height >= width;
    // Frames are square, with the strip's shorter side as their edge: 40 by 1240 gives 31 frames.
    // Leftover pixels are ignored.
    const int side = vertical ? width : height;
    frameCount = (vertical ? height : width) / side;
    frameWidth = frameHeight = side;
    setSize (side, side);
}

int CKnob::currentFrame()
{
    if (frameCount <= 0)
        return 0;

    // Frame 0 covers the first two steps, so that the top value shows the last frame.
    const double proportion = valueToProportionOfLength (getValue());
    // Written as a negation so that NaN also ends at frame 0.
    if (! (proportion > 0.0))
        return 0;
    // With 31 frames, 0.05 gives step 1 and frame 0, 0.07 step 2 and frame 1, and 1.0 step 31 and
    // frame 30.
    const int frame = static_cast<int> (std::min (proportion, 1.0) * frameCount);
    return juce::jlimit (0, frameCount - 1, frame > 0 ? frame - 1 : 0);
}

void CKnob::paint (juce::Graphics& g)
{
    if (frameCount <= 0)
    {
        g.fillAll (juce::Colour (0xFFD3D3D3));
        return;
    }

    const int frame = currentFrame();
    g.drawImage (filmStrip, 0, 0, frameWidth, frameHeight,
                 vertical ? 0 : frame * frameWidth, vertical ? frame * frameHeight : 0, frameWidth, frameHeight);
}
