#include "tools/render/NDemoPicture.h"

#include <png.h>

#include <algorithm>
#include <cmath>

namespace
{
int channel (uint32_t colour, int shift)
{
    return static_cast<int> ((colour >> shift) & 0xFF);
}

// The signed distance of a point from the edge of a box with rounded corners: negative
// inside it.
float distanceFromEdge (float x, float y, const NDemoPicture::Box& box, float radius)
{
    const float halfWidth = box.width * 0.5f, halfHeight = box.height * 0.5f;
    const float qx = std::abs (x - (box.x + halfWidth)) - (halfWidth - radius);
    const float qy = std::abs (y - (box.y + halfHeight)) - (halfHeight - radius);
    const float outside = std::hypot (std::max (qx, 0.0f), std::max (qy, 0.0f));
    return outside + std::min (std::max (qx, qy), 0.0f) - radius;
}
} // namespace

NDemoPicture::NDemoPicture (int w, int h)
    : width (w), height (h), rgba (static_cast<size_t> (w) * static_cast<size_t> (h) * 4, 0)
{
}

void NDemoPicture::fillVerticalGradient (uint32_t top, uint32_t bottom)
{
    for (int y = 0; y < height; ++y)
    {
        const float t = height > 1 ? static_cast<float> (y) / static_cast<float> (height - 1) : 0.0f;
        uint32_t colour = 0;
        for (int shift = 0; shift < 32; shift += 8)
        {
            const float mixed = static_cast<float> (channel (top, shift)) * (1.0f - t) + static_cast<float> (channel (bottom, shift)) * t;
            colour |= static_cast<uint32_t> (std::lround (mixed)) << shift;
        }
        for (int x = 0; x < width; ++x)
            blend (x, y, colour | 0xFF000000u, 1.0f);
    }
}

void NDemoPicture::fillBox (Box box, uint32_t colour, float cornerRadius)
{
    const float radius = std::min ({ cornerRadius, box.width * 0.5f, box.height * 0.5f });
    for (int y = std::max (box.y, 0); y < std::min (box.y + box.height, height); ++y)
        for (int x = std::max (box.x, 0); x < std::min (box.x + box.width, width); ++x)
        {
            // Half a pixel of smoothing either side of the edge.
            const float coverage = 0.5f - distanceFromEdge (static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f, box, radius);
            blend (x, y, colour, std::clamp (coverage, 0.0f, 1.0f));
        }
}

void NDemoPicture::blend (int x, int y, uint32_t colour, float coverage)
{
    auto* pixel = &rgba[(static_cast<size_t> (y) * static_cast<size_t> (width) + static_cast<size_t> (x)) * 4];
    const float alpha = coverage * static_cast<float> (channel (colour, 24)) / 255.0f;
    const int shifts[] { 16, 8, 0 };   // red, green, blue
    for (int i = 0; i < 3; ++i)
        pixel[i] = static_cast<uint8_t> (std::lround (pixel[i] * (1.0f - alpha) + static_cast<float> (channel (colour, shifts[i])) * alpha));
    pixel[3] = static_cast<uint8_t> (std::lround (pixel[3] * (1.0f - alpha) + 255.0f * alpha));
}

std::vector<uint8_t> NDemoPicture::pngBytes() const
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32> (width);
    image.height = static_cast<png_uint_32> (height);
    image.format = PNG_FORMAT_RGBA;

    png_alloc_size_t size = 0;
    if (png_image_write_to_memory (&image, nullptr, &size, 0, rgba.data(), 0, nullptr) == 0)
        return {};
    std::vector<uint8_t> bytes (size);
    if (png_image_write_to_memory (&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr) == 0)
        return {};
    bytes.resize (size);
    return bytes;
}
