#pragma once

#include <juce_graphics/juce_graphics.h>

// One picture of a layout's "images" element: its element name is its id, its text the
// picture file in the framework's base-64 form ("count.characters").
class CLayoutPicture
{
public:
    // Any thread; allocates. The picture's bytes, or an empty block when the text is not
    // in that form, claims more bytes than its characters carry, or more than the limit.
    // Checked before the framework's decoder runs, which would otherwise allocate any
    // count it is given.
    static juce::MemoryBlock bytesFromText (const juce::String& text);

    // Any thread; allocates. The decoded picture carrying its id, or a null image when it
    // does not decode or has more pixels than maximumPixels.
    static juce::Image read (const juce::XmlElement& element, long long maximumPixels);

    // Any thread. The id a picture was read with; -1 for a picture without one.
    static int idOf (const juce::Image& picture);
};
