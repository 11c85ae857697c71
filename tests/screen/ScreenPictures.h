#pragma once

// Pictures for the layouts of the on-screen tests, drawn with JUCE, and the checks made on
// screenshots: which share of an area shows a colour, and whether two shots of an area differ.
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace screentest
{
// Solid colour bands of equal size, stacked from the top: a vertical film strip of square
// frames when each band is as high as the picture is wide, or one picture of two halves.
inline juce::Image bands (int width, int bandHeight, const std::vector<juce::Colour>& colours, bool sideBySide = false)
{
    const int count = static_cast<int> (colours.size());
    juce::Image image (juce::Image::ARGB, sideBySide ? width * count : width, sideBySide ? bandHeight : bandHeight * count, true);
    juce::Graphics g (image);
    for (int i = 0; i < count; ++i)
    {
        g.setColour (colours[static_cast<size_t> (i)]);
        g.fillRect (sideBySide ? juce::Rectangle<int> (i * width, 0, width, bandHeight)
                               : juce::Rectangle<int> (0, i * bandHeight, width, bandHeight));
    }
    return image;
}

inline juce::Image solid (int width, int height, juce::Colour colour)
{
    return bands (width, height, { colour });
}

// The picture as the PNG file bytes the layout and the instrument file carry.
inline juce::MemoryBlock pngBytes (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

inline bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// The share of the pixels of area for which matches holds: for colours a look-and-feel
// draws blended or shaded, whose hue is known but not their exact value.
inline float shareWhere (const juce::Image& shot, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& matches)
{
    area = area.getIntersection (shot.getBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += matches (shot.getPixelAt (x, y)) ? 1 : 0;
    return static_cast<float> (count) / static_cast<float> (std::max (1, area.getWidth() * area.getHeight()));
}

// The share (0 to 1) of the pixels of area that show colour, each channel within tolerance.
inline float shareOf (const juce::Image& shot, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 24)
{
    return shareWhere (shot, area, [&] (juce::Colour c) { return near (c, colour, tolerance); });
}

// Checks of a shot: more than share of area shows colour; no pixel of area shows it.
inline std::function<bool (const juce::Image&)> showsMoreThan (float share, juce::Rectangle<int> area, juce::Colour colour,
                                                                int tolerance = 24)
{
    return [=] (const juce::Image& shot) { return shareOf (shot, area, colour, tolerance) > share; };
}

inline std::function<bool (const juce::Image&)> showsNone (juce::Rectangle<int> area, juce::Colour colour, int tolerance = 24)
{
    return [=] (const juce::Image& shot) { return shareOf (shot, area, colour, tolerance) == 0.0f; };
}

// The share of the pixels of area that differ between two shots of the same size.
inline float changedShare (const juce::Image& before, const juce::Image& after, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += near (before.getPixelAt (x, y), after.getPixelAt (x, y), 8) ? 0 : 1;
    return static_cast<float> (count) / static_cast<float> (std::max (1, area.getWidth() * area.getHeight()));
}

// The centre of the pixels of area that show colour; the area's centre when none does.
inline juce::Point<int> centreOf (const juce::Image& shot, juce::Rectangle<int> area, juce::Colour colour)
{
    juce::Rectangle<int> found;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near (shot.getPixelAt (x, y), colour, 24))
                found = found.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : found.getUnion ({ x, y, 1, 1 });
    return found.isEmpty() ? area.getCentre() : found.getCentre();
}
}
