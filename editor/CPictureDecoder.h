#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

// Decodes the PNG and JPEG pictures that instruments and their layouts carry. The bytes
// are outside input: the framework's own loaders hand libpng and libjpeg error handlers
// that return into them, and allocate whatever a header claims, so pictures are decoded
// here with proper error recovery, and a picture is refused before anything is allocated
// for it when a side exceeds the side limit or its pixels exceed maximumPixels.
class CPictureDecoder
{
public:
    // Any thread; allocates. A null image when the bytes are neither PNG nor JPEG, do not
    // decode, or exceed the limits. Decoded pictures are premultiplied ARGB.
    static juce::Image decode (const void* data, size_t size, long long maximumPixels);

    // Any thread. Whether a picture of this size may be decoded.
    static bool fits (long long width, long long height, long long maximumPixels);
};
