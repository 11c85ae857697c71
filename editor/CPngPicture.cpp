#include "editor/CPictureFormats.h"

#include "editor/CPictureDecoder.h"

#include <png.h>

juce::Image readPngPicture (const void* data, size_t size, long long maximumPixels)
{
    // The simplified libpng interface recovers from every error itself and reports the
    // size before any pixel memory is taken.
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory (&png, data, size) == 0)
        return {};

    if (! CPictureDecoder::fits (png.width, png.height, maximumPixels))
    {
        png_image_free (&png);
        return {};
    }

    // BGRA bytes are the framework's ARGB pixel layout on little-endian machines; the
    // framework keeps colours premultiplied by alpha.
    const bool hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = PNG_FORMAT_BGRA;
    juce::Image image (juce::Image::ARGB, static_cast<int> (png.width), static_cast<int> (png.height), false);
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        if (png_image_finish_read (&png, nullptr, pixels.data, pixels.lineStride, nullptr) == 0)
            return {};

        if (hasAlpha)
            for (int y = 0; y < pixels.height; ++y)
            {
                auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (y));
                for (int x = 0; x < pixels.width; ++x, ++pixel)
                    if (pixel->getAlpha() != 255)
                        pixel->premultiply();
            }
    }
    return image;
}
