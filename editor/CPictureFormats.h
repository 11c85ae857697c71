#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

// The two picture formats, read with libpng and libjpeg. Any thread; allocate. Null
// images for pictures that do not decode or do not fit CPictureDecoder::fits.
juce::Image readPngPicture (const void* data, size_t size, long long maximumPixels);
juce::Image readJpegPicture (const void* data, size_t size, long long maximumPixels);
