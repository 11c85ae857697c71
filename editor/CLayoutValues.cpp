#include "editor/CLayoutValues.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include <locale.h>

namespace layoutValues
{
namespace
{
bool isCSpace (juce::juce_wchar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

juce::String::CharPointerType skipSpaces (juce::String::CharPointerType p)
{
    while (isCSpace (*p))
        ++p;
    return p;
}

bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }
}

juce::String colourKey (int colourId)
{
    return juce::String (colourId + 100);
}

int readInteger (const juce::String& text)
{
    auto p = skipSpaces (text.getCharPointer());
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    constexpr long long limit = static_cast<long long> (std::numeric_limits<int>::max()) + 1;
    long long magnitude = 0;
    for (; isDigit (*p); ++p)
        magnitude = std::min (limit, magnitude * 10 + (*p - '0'));

    if (negative)
        return static_cast<int> (-magnitude);
    return static_cast<int> (std::min (magnitude, limit - 1));
}

bool readFlag (const juce::String& text)
{
    const auto first = *skipSpaces (text.getCharPointer());
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

double readNumber (const juce::String& text)
{
    // The C library's reader in the "C" locale, where the framework's reader ends too, but
    // given the text itself: the framework's first pass holds the exponent in an int, which
    // a long exponent overflows. Like the framework, no hexadecimal: "0x10" reads as 0.
    static const locale_t cLocale = newlocale (LC_ALL_MASK, "C", locale_t {});
    const char* start = text.toRawUTF8();
    const char* p = start;
    while (isCSpace (static_cast<juce::juce_wchar> (*p)))
        ++p;
    if (*p == '-' || *p == '+')
        ++p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        return 0.0;
    return strtod_l (start, nullptr, cLocale);
}

juce::Colour readColour (const juce::String& text)
{
    return juce::Colour (static_cast<juce::uint32> (text.getHexValue32()));
}

juce::String colourText (juce::Colour colour)
{
    return juce::String::toHexString (static_cast<int> (colour.getARGB()));
}

KeyRange readKeyRange (const juce::String& text)
{
    const int comma = text.indexOfChar (',');
    const auto lowText = comma < 0 ? text : text.substring (0, comma);
    const auto highText = comma < 0 ? juce::String() : text.substring (comma + 1);

    const int low = juce::jlimit (0, 127, readInteger (lowText));
    const int high = juce::jlimit (0, 127, readInteger (highText));
    return { std::min (low, high), std::max (low, high) };
}

std::vector<int> readTargetGroups (const juce::String& text, int groupCount)
{
    std::vector<int> groups;
    auto p = skipSpaces (text.getCharPointer());
    if (*p == '-' || groupCount <= 0)
        return groups;
    if (*p == '+')
        ++p;

    // Only the bits below groupCount matter, so the number is kept modulo 2^(32 × words).
    const size_t words = (static_cast<size_t> (groupCount) + 31) / 32;
    std::vector<juce::uint32> value (words, 0);
    for (; isDigit (*p); ++p)
    {
        juce::uint64 carry = static_cast<juce::uint64> (*p - '0');
        for (auto& word : value)
        {
            const juce::uint64 product = static_cast<juce::uint64> (word) * 10 + carry;
            word = static_cast<juce::uint32> (product);
            carry = product >> 32;
        }
    }

    for (int i = 0; i < groupCount; ++i)
        if ((value[static_cast<size_t> (i) / 32] >> (i % 32)) & 1u)
            groups.push_back (i);
    return groups;
}

int keyboardChannel (const juce::var& number)
{
    if (! number.isInt())
        return 1;
    return juce::jlimit (1, 16, static_cast<int> (number));
}
}
