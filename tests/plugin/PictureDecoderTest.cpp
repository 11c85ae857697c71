// Decoding PNG and JPEG pictures from outside input: round trips, damage and size limits.
#include "LayoutTestSupport.h"

#include "editor/CLayoutLimits.h"
#include "editor/CPictureDecoder.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace
{
constexpr long long anyPixels = layoutLimits::maximumLayoutPixels;

juce::Image decode (const juce::MemoryBlock& bytes, long long maximumPixels = anyPixels)
{
    return CPictureDecoder::decode (bytes.getData(), bytes.getSize(), maximumPixels);
}

juce::Image gradientPicture (int width, int height, bool withAlpha)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour (static_cast<juce::uint8> (x * 255 / width), static_cast<juce::uint8> (y * 255 / height),
                                                  128, static_cast<juce::uint8> (withAlpha ? (x + y) * 255 / (width + height) : 255)));
    return image;
}

// A PNG whose header claims another size, with its checksum mended so that it reads.
juce::MemoryBlock pngClaiming (juce::uint32 width, juce::uint32 height)
{
    auto bytes = layoutTest::pngBytes (layoutTest::filledPicture (4, 4, juce::Colours::red));
    auto* data = static_cast<unsigned char*> (bytes.getData());
    for (int i = 0; i < 4; ++i)
    {
        data[16 + i] = static_cast<unsigned char> (width >> (24 - 8 * i));
        data[20 + i] = static_cast<unsigned char> (height >> (24 - 8 * i));
    }
    const auto crc = static_cast<juce::uint32> (crc32 (0, data + 12, 17));
    for (int i = 0; i < 4; ++i)
        data[29 + i] = static_cast<unsigned char> (crc >> (24 - 8 * i));
    return bytes;
}

// A JPEG whose frame header claims another size.
juce::MemoryBlock jpegClaiming (int width, int height)
{
    auto bytes = layoutTest::jpegBytes (layoutTest::filledPicture (16, 16, juce::Colours::grey));
    auto* data = static_cast<unsigned char*> (bytes.getData());
    for (size_t i = 2; i + 8 < bytes.getSize(); ++i)
    {
        if (data[i] == 0xFF && (data[i + 1] == 0xC0 || data[i + 1] == 0xC2))
        {
            data[i + 5] = static_cast<unsigned char> (height >> 8);
            data[i + 6] = static_cast<unsigned char> (height);
            data[i + 7] = static_cast<unsigned char> (width >> 8);
            data[i + 8] = static_cast<unsigned char> (width);
            break;
        }
    }
    return bytes;
}
}

TEST (PictureDecoder, PngRoundTripKeepsEveryPixel)
{
    for (const bool withAlpha : { false, true })
    {
        const auto original = gradientPicture (37, 21, withAlpha);
        const auto decoded = decode (layoutTest::pngBytes (original));
        ASSERT_TRUE (decoded.isValid());
        ASSERT_EQ (decoded.getBounds(), original.getBounds());
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 37; ++x)
            {
                const auto a = original.getPixelAt (x, y);
                const auto b = decoded.getPixelAt (x, y);
                ASSERT_NEAR (a.getAlpha(), b.getAlpha(), 1) << x << "," << y;
                // Premultiplied storage rounds colours more the fainter a pixel is.
                const int tolerance = 2 + 255 / std::max (1, static_cast<int> (a.getAlpha()));
                ASSERT_NEAR (a.getRed(), b.getRed(), tolerance) << x << "," << y;
                ASSERT_NEAR (a.getGreen(), b.getGreen(), tolerance) << x << "," << y;
            }
    }
}

TEST (PictureDecoder, JpegDecodesOpaqueWithItsColours)
{
    const auto decoded = decode (layoutTest::jpegBytes (layoutTest::filledPicture (24, 10, juce::Colour (0xFF2060C0))));
    ASSERT_TRUE (decoded.isValid());
    EXPECT_EQ (decoded.getWidth(), 24);
    EXPECT_EQ (decoded.getHeight(), 10);
    const auto pixel = decoded.getPixelAt (12, 5);
    EXPECT_EQ (pixel.getAlpha(), 255);
    EXPECT_NEAR (pixel.getRed(), 0x20, 6);
    EXPECT_NEAR (pixel.getGreen(), 0x60, 6);
    EXPECT_NEAR (pixel.getBlue(), 0xC0, 6);
}

TEST (PictureDecoder, DamagedPicturesGiveNullImages)
{
    // Truncations anywhere and scrambled stretches must neither crash nor decode garbage
    // as a picture of another size.
    for (const auto& original : { layoutTest::pngBytes (gradientPicture (40, 30, true)),
                                  layoutTest::jpegBytes (gradientPicture (40, 30, false)) })
    {
        for (size_t cut = 0; cut + 1 < original.getSize(); cut += 7)
        {
            const juce::MemoryBlock truncated (original.getData(), cut);
            const auto image = decode (truncated);
            if (image.isValid())
            {
                EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (40, 30)) << cut;
            }
        }
        juce::Random random (17);
        for (int round = 0; round < 200; ++round)
        {
            auto scrambled = original;
            const int start = random.nextInt (static_cast<int> (scrambled.getSize()));
            for (int i = start; i < std::min (start + 1 + random.nextInt (8), static_cast<int> (scrambled.getSize())); ++i)
                scrambled[(size_t) i] = static_cast<char> (random.nextInt (256));
            const auto image = decode (scrambled);
            if (image.isValid())
            {
                EXPECT_LE (static_cast<long long> (image.getWidth()) * image.getHeight(), anyPixels);
            }
        }
    }
}

TEST (PictureDecoder, PicturesBeyondTheLimitsAreRefusedFromTheirHeaders)
{
    const int side = layoutLimits::maximumPictureSide;
    const struct
    {
        juce::MemoryBlock bytes;
        long long maximumPixels;
        bool decodes;
    } cases[] {
        { pngClaiming (100000, 100000), anyPixels, false },
        { pngClaiming (static_cast<juce::uint32> (side) + 1, 1), anyPixels, false },
        { pngClaiming (1, static_cast<juce::uint32> (side) + 1), anyPixels, false },
        { jpegClaiming (60000, 60000), anyPixels, false },
        { jpegClaiming (side + 1, 8), anyPixels, false },
        { layoutTest::pngBytes (layoutTest::filledPicture (10, 10, juce::Colours::red)), 99, false },
        { layoutTest::pngBytes (layoutTest::filledPicture (10, 10, juce::Colours::red)), 100, true },
        { layoutTest::jpegBytes (layoutTest::filledPicture (10, 10, juce::Colours::red)), 99, false },
        { layoutTest::jpegBytes (layoutTest::filledPicture (10, 10, juce::Colours::red)), 100, true },
    };
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (decode (cases[i].bytes, cases[i].maximumPixels).isValid(), cases[i].decodes) << i;
}

TEST (PictureDecoder, OtherFormatsAndTinyInputsAreNotPictures)
{
    const char* const texts[] { "", "P", "\x89PN", "GIF89a\x01\x00\x01\x00;", "BM\x10\x00\x00\x00", "\xFF\xD8" };

    for (const auto* text : texts)
        EXPECT_FALSE (CPictureDecoder::decode (text, strlen (text), anyPixels).isValid()) << text;
    EXPECT_FALSE (CPictureDecoder::decode (nullptr, 100, anyPixels).isValid());
}
