#pragma once

// Helpers for tests of the layout reader: a reporter that records instead of showing
// message boxes, and pictures in the forms a layout carries them.
#include "editor/CLayoutErrorReporter.h"

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

namespace layoutTest
{
class RecordingReporter final : public CLayoutErrorReporter
{
public:
    void showLayoutError (const juce::String& title, const juce::String& message) override
    {
        reports.emplace_back (title, message);
    }

    std::vector<std::pair<juce::String, juce::String>> reports;
};

inline juce::Image filledPicture (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, false);
    image.clear (image.getBounds(), colour);
    return image;
}

inline juce::MemoryBlock pngBytes (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock jpegBytes (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (1.0f);
    jpeg.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// A picture element of an "images" element: id as its name, the bytes in base 64.
inline juce::String pictureElement (int id, const juce::MemoryBlock& bytes)
{
    return "<" + juce::String (id) + ">" + bytes.toBase64Encoding() + "</" + juce::String (id) + ">";
}

inline juce::String pictureElement (int id, int width, int height, juce::Colour colour)
{
    return pictureElement (id, pngBytes (filledPicture (width, height, colour)));
}
}
