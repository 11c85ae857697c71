// The base-64 text of a layout picture, checked before the framework decodes it.
#include "LayoutTestSupport.h"

#include "editor/CLayoutLimits.h"
#include "editor/CLayoutPicture.h"

#include <gtest/gtest.h>

#include <cstring>

TEST (LayoutPicture, TextsInTheFrameworksFormDecodeToTheirBytes)
{
    for (const size_t size : { 1u, 2u, 3u, 4u, 5u, 100u, 1001u })
    {
        juce::MemoryBlock bytes (size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char> ((i * 37 + 11) & 0xFF);

        const auto text = bytes.toBase64Encoding();
        EXPECT_EQ (CLayoutPicture::bytesFromText (text), bytes) << size;

        // Line breaks and spaces before the count and between the characters are skipped.
        const int dot = text.indexOfChar ('.');
        juce::String spread ("\n  " + text.substring (0, dot + 1));
        for (int i = dot + 1; i < text.length(); ++i)
            spread << text[i] << (i % 7 == 0 ? "\n " : "");
        EXPECT_EQ (CLayoutPicture::bytesFromText (spread), bytes) << size;
    }
}

TEST (LayoutPicture, CountsTheCharactersCannotCarryAreRefusedBeforeAllocating)
{
    const juce::String refused[] {
        "",
        "no dot at all",
        "4.",                                  // no characters for four bytes
        "4.AAAAA",                             // 30 bits for 32
        "-4.AAAAAAAA",
        "0.AAAA",
        "99999999999999999999999.AAAA",        // the framework would wrap this count and allocate it
        juce::String (layoutLimits::maximumPictureBytes + 1) + ".AAAA",
        "+4.AAAAAAAA",                         // the framework reads no count after a plus
        " .AAAA",
    };
    for (const auto& text : refused)
        EXPECT_EQ (CLayoutPicture::bytesFromText (text).getSize(), 0u) << text;

    // The boundary: 32 bits need six characters (36 bits); characters outside the alphabet
    // ('!' and '~') are not counted.
    EXPECT_EQ (CLayoutPicture::bytesFromText ("4.AAAAAA").getSize(), 4u);
    EXPECT_EQ (CLayoutPicture::bytesFromText ("4.AAAA!~AA").getSize(), 4u);
    EXPECT_EQ (CLayoutPicture::bytesFromText ("4.AAA!~AA").getSize(), 0u);
}

// The text is stepped through character by character; a damaged last character must not
// step past its end (the fuzzer found such a text in a damaged layout).
TEST (LayoutPicture, ATextEndingInsideAMultiByteCharacterIsRefusedNotReadPastItsEnd)
{
    const auto fromBytes = [] (const char* bytes) {
        return juce::String (juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (bytes + std::strlen (bytes)));
    };
    for (const char* damaged : { "4.AAAAAAAA\xc3", "4.AAAAAAAA\xe0\x9a", "4.AAAAAAAA\xf0\x9f\x98", "4\xe0" ".AAAAAAAA" })
        EXPECT_EQ (CLayoutPicture::bytesFromText (fromBytes (damaged)).getSize(), 0u) << damaged;

    // Whole characters outside the alphabet are skipped as any other.
    EXPECT_EQ (CLayoutPicture::bytesFromText (fromBytes ("4.AAA\xc3\xa9" "AAA\xe2\x82\xac")).getSize(), 4u);
}

TEST (LayoutPicture, APictureCarriesItsElementNameAsItsId)
{
    const auto element = juce::parseXML (layoutTest::pictureElement (12, 3, 2, juce::Colours::red));
    ASSERT_NE (element, nullptr);
    const auto picture = CLayoutPicture::read (*element, layoutLimits::maximumLayoutPixels);
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), 3);
    EXPECT_EQ (CLayoutPicture::idOf (picture), 12);
    EXPECT_EQ (picture.getProperties()->getWithDefault ("path", {}).toString(), "12");

    EXPECT_EQ (CLayoutPicture::idOf (juce::Image()), -1);
    EXPECT_EQ (CLayoutPicture::idOf (layoutTest::filledPicture (2, 2, juce::Colours::red)), -1);

    // Fewer pixels allowed than the picture has: not decoded.
    EXPECT_FALSE (CLayoutPicture::read (*element, 5).isValid());
}
