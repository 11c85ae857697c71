/*
 * Paints the fallback pictures in code, so no image files are needed for them. Each public call
 * goes through one cache lookup and runs its drawing function only when the cache holds no picture
 * under that key. The background and the button share the rim colour, and the background's wells,
 * seats and captions share the others. The background's layout is in fixed pixels, so changing its
 * size constants does not move what is drawn on it.
 */
#include "editor/CBuiltInPictures.h"

namespace
{
const juce::Colour caption (0xFFB9C1C9);
const juce::Colour well (0xFF14171A);
const juce::Colour rim (0xFF48515A);

// JUCE's cache drops pictures that have been unused for a while, so draw can run again later in
// the same session. The returned image shares its pixels with the cached one, so painting into it
// would change the picture for later callers.
juce::Image cached (juce::int64 hash, juce::Image (*draw)())
{
    auto image = juce::ImageCache::getFromHashCode (hash);
    if (! image.isValid())
    {
        image = draw();
        juce::ImageCache::addImageToCache (image, hash);
    }
    return image;
}

void drawWell (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    g.setColour (well);
    g.fillRoundedRectangle (area, corner);
    g.setColour (rim);
    g.drawRoundedRectangle (area, corner, 1.0f);
}

juce::Image drawBackground()
{
    juce::Image image (juce::Image::ARGB, CBuiltInPictures::backgroundWidth, CBuiltInPictures::backgroundHeight, true);
    juce::Graphics g (image);
    const auto bounds = image.getBounds().toFloat();

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF353C43), 0.0f, 0.0f,
                                             juce::Colour (0xFF1D2125), 0.0f, bounds.getBottom(), false));
    g.fillAll();
    g.setColour (juce::Colour (0x18FFFFFF));
    g.drawHorizontalLine (52, 8.0f, bounds.getRight() - 8.0f);

    // The two text labels, with their captions before them.
    drawWell (g, { 170.0f, 61.0f, 292.0f, 22.0f }, 3.0f);
    drawWell (g, { 146.0f, 83.0f, 323.0f, 22.0f }, 3.0f);
    g.setColour (caption);
    g.setFont (juce::Font (12.0f));
    g.drawText ("instrument", juce::Rectangle<int> (60, 62, 104, 21), juce::Justification::centredRight);
    g.drawText ("groups", juce::Rectangle<int> (40, 83, 100, 22), juce::Justification::centredRight);

    // The two level meter slots.
    g.setColour (well);
    // Each slot is 4 by 16, one pixel more on every side than the 2 by 14 meter picture.
    g.fillRect (478, 66, 4, 16);
    g.fillRect (484, 66, 4, 16);

    // Six knob seats, each with its caption below.
    struct Knob { int x, y; const char* name; };
    const Knob knobs[] { { 75, 123, "attack" },  { 148, 124, "decay" }, { 222, 123, "sustain" },
                         { 309, 124, "release" }, { 393, 124, "volume" }, { 477, 124, "pan" } };
    g.setFont (juce::Font (11.0f));
    for (const auto& knob : knobs)
    {
        // The seat leaves a ring of 3 pixels round a 40-pixel knob. The caption box, 80 wide from
        // x - 20, has the same centre: for x = 75 both centre on 95.
        const juce::Rectangle<float> seat ((float) knob.x - 3.0f, (float) knob.y - 3.0f, 46.0f, 46.0f);
        g.setColour (well);
        g.fillEllipse (seat);
        g.setColour (rim);
        g.drawEllipse (seat, 1.0f);
        g.setColour (caption);
        g.drawText (knob.name, juce::Rectangle<int> (knob.x - 20, 166, 80, 13), juce::Justification::centred);
    }

    // The keyboard's frame.
    drawWell (g, { 7.0f, 178.0f, 578.0f, 64.0f }, 2.0f);
    return image;
}

juce::Image drawMeter()
{
    juce::Image image (juce::Image::ARGB, CBuiltInPictures::meterWidth, CBuiltInPictures::meterHeight, true);
    for (int y = 0; y < CBuiltInPictures::meterHeight; ++y)
    {
        // Rows 2, 5, 8 and 11 are the gaps. A height of 14 is five groups of three less the last
        // gap, so the picture ends on a lit row.
        const auto colour = y % 3 == 2 ? juce::Colour (0x10FFFFFF) : juce::Colour (0xFFD8DCE0);
        for (int x = 0; x < CBuiltInPictures::meterWidth; ++x)
            image.setPixelAt (x, y, colour);
    }
    return image;
}

void drawButtonState (juce::Graphics& g, juce::Rectangle<float> half, bool on)
{
    // The margin of one pixel keeps the outline, half of which lies outside the body, from
    // spilling into the other state's half.
    const auto body = half.reduced (1.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (on ? 0xFF5A6169 : 0xFF454B52), 0.0f, body.getY(),
                                             juce::Colour (on ? 0xFF30353A : 0xFF25292D), 0.0f, body.getBottom(), false));
    g.fillRoundedRectangle (body, 3.0f);
    g.setColour (rim);
    g.drawRoundedRectangle (body, 3.0f, 1.0f);

    const auto lamp = body.withSizeKeepingCentre (7.0f, 7.0f);
    g.setColour (on ? juce::Colour (0xFFFFB347) : juce::Colour (0xFF5C4A33));
    g.fillEllipse (lamp);
    if (on)
    {
        g.setColour (juce::Colour (0x50FFB347));
        g.drawEllipse (lamp.expanded (1.5f), 1.5f);
    }
}

juce::Image drawButton()
{
    juce::Image image (juce::Image::ARGB, CBuiltInPictures::buttonWidth, CBuiltInPictures::buttonHeight, true);
    juce::Graphics g (image);
    const float half = CBuiltInPictures::buttonWidth / 2.0f;
    drawButtonState (g, { 0.0f, 0.0f, half, (float) CBuiltInPictures::buttonHeight }, false);
    drawButtonState (g, { half, 0.0f, half, (float) CBuiltInPictures::buttonHeight }, true);
    return image;
}
}

// The cache looks only at the key, so each picture needs a key of its own.
juce::Image CBuiltInPictures::panelBackground() { return cached (0x4e53506e6c42, drawBackground); }
juce::Image CBuiltInPictures::meter() { return cached (0x4e53506e6c4d, drawMeter); }
juce::Image CBuiltInPictures::button() { return cached (0x4e53506e6c55, drawButton); }
