/*
 * Chooses the PNG or JPEG reader from the leading bytes, and holds the size rule for pictures.
 */
#include "editor/CPictureDecoder.h"

#include "editor/CLayoutLimits.h"
#include "editor/CPictureFormats.h"

juce::Image CPictureDecoder::decode (const void* data, size_t size, long long maximumPixels)
{
    if (data == nullptr || size < 4)
        return {};

    const auto* bytes = static_cast<const unsigned char*> (data);
    if (bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
        return readPngPicture (data, size, maximumPixels);
    if (bytes[0] == 0xFF && bytes[1] == 0xD8)
        return readJpegPicture (data, size, maximumPixels);
    return {};
}

bool CPictureDecoder::fits (long long width, long long height, long long maximumPixels)
{
    // The sides are tested first, so the product is formed only from positive sides within the
    // side limit and cannot come from arbitrarily large header values.
    return width > 0 && height > 0
        && width <= layoutLimits::maximumPictureSide && height <= layoutLimits::maximumPictureSide
        && width * height <= std::min (maximumPixels, layoutLimits::maximumPicturePixels);
}
