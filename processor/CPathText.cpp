#include "processor/CPathText.h"

#include <vector>

namespace
{
constexpr juce::juce_wchar escapeBase = 0xDC00;
constexpr juce::juce_wchar firstEscape = 0xDC80, lastEscape = 0xDCFF;

// The length of the UTF-8 character at bytes[at], with its code point; 0 when none starts
// there (a stray continuation byte, a character cut short, an overlong form, a surrogate or
// a code point beyond U+10FFFF), which makes the bytes round-trip exactly.
size_t characterAt (const std::string& bytes, size_t at, juce::juce_wchar& codePoint)
{
    const auto lead = static_cast<uint8_t> (bytes[at]);
    size_t length = 0;
    juce::juce_wchar smallest = 0;
    if (lead < 0x80)
        length = 1, codePoint = lead;
    else if ((lead & 0xE0) == 0xC0)
        length = 2, codePoint = lead & 0x1F, smallest = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, codePoint = lead & 0x0F, smallest = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, codePoint = lead & 0x07, smallest = 0x10000;
    else
        return 0;

    if (bytes.size() - at < length)
        return 0;
    for (size_t i = 1; i < length; ++i)
    {
        const auto next = static_cast<uint8_t> (bytes[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

void appendUtf8 (std::string& bytes, juce::juce_wchar codePoint)
{
    char encoded[4] {};
    juce::CharPointer_UTF8 writer (encoded);
    const auto length = juce::CharPointer_UTF8::getBytesRequiredFor (codePoint);
    writer.write (codePoint);
    bytes.append (encoded, length);
}
} // namespace

namespace CPathText
{
juce::String fromBytes (const std::string& bytes)
{
    std::vector<juce::juce_wchar> text;
    text.reserve (bytes.size() + 1);
    for (size_t at = 0; at < bytes.size();)
    {
        juce::juce_wchar codePoint = 0;
        const size_t length = characterAt (bytes, at, codePoint);
        text.push_back (length > 0 ? codePoint : escapeBase + static_cast<uint8_t> (bytes[at]));
        at += length > 0 ? length : 1;
    }
    text.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (text.data()));
}

std::string toBytes (const juce::String& text)
{
    std::string bytes;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const juce::juce_wchar c = p.getAndAdvance();
        if (c >= firstEscape && c <= lastEscape)
            bytes.push_back (static_cast<char> (c - escapeBase));
        else
            appendUtf8 (bytes, c);
    }
    return bytes;
}
}
