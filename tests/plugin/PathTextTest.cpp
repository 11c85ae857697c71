// Paths as JUCE text that keep the file system's bytes, whatever they are.
#include "processor/CPathText.h"

#include <gtest/gtest.h>

namespace
{
TEST (PathText, AnyBytesButZeroComeBackAsTheyWere)
{
    struct Case { const char* label; std::string bytes; };
    // Some literals are split in two because a hex escape takes in every hex digit after it:
    // without the split, the "ad" after \xE9 and the "e" after \xAF would become part of the
    // escape.
    const Case cases[] {
        { "ASCII", "/home/user/Piano.nse" },
        { "UTF-8 of every length", "/\xC3\xA9/\xE2\x82\xAC/\xF0\x9F\x8E\xB9.nse" },
        { "bytes of another system's code page", "/library/\xFF\xFE/Gr\xE9" "ad.nse" },
        { "a lead byte cut short", "/a\xC3" },
        { "a lead byte before ASCII", "/a\xE2\x82(b" },
        { "stray continuation bytes", "/\x80\xBF" },
        { "an overlong slash", "/\xC0\xAF" "etc" },
        { "a surrogate written as UTF-8", "/\xED\xB2\x80" },
        { "beyond U+10FFFF", "/\xF4\x90\x80\x80" },
        { "lead bytes no character has", "/\xF8\x88\x80\x80\x80" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The way through text and back must give equal bytes even where they are malformed UTF-8,
        // or the file could no longer be opened by its path.
        EXPECT_EQ (CPathText::toBytes (CPathText::fromBytes (c.bytes)), c.bytes);
    }
}

TEST (PathText, Utf8PathsAreTheirOwnTextAndOtherBytesAreNoCharacterOfIt)
{
    const std::string utf8 = "/Instruments/Grand \xC3\xA9 \xF0\x9F\x8E\xB9.nse";
    EXPECT_EQ (CPathText::fromBytes (utf8), juce::String::fromUTF8 (utf8.c_str()));
    // The other direction: text that did not come from fromBytes, such as a path typed or chosen,
    // gives plain UTF-8.
    EXPECT_EQ (CPathText::toBytes (juce::String::fromUTF8 (utf8.c_str())), utf8);

    // Two folders whose names differ in a byte that is no UTF-8 stay two paths.
    EXPECT_NE (CPathText::fromBytes ("/a\xFF"), CPathText::fromBytes ("/a\xFE"));
    const juce::String text = CPathText::fromBytes ("/a\xFF/b.nse");
    // Two characters for "/a", one for the byte 0xFF and six for "/b.nse" make 9.
    EXPECT_EQ (text.length(), 9) << "one character for the byte";
    EXPECT_TRUE (text.startsWith ("/a"));
    EXPECT_TRUE (text.endsWith ("/b.nse"));
    EXPECT_FALSE (text.containsChar (0xFFFD)) << "replaced, the byte would be lost";
}
}
