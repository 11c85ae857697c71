#include "editor/CLayoutPicture.h"

#include "editor/CLayoutLimits.h"
#include "editor/CLayoutValues.h"
#include "editor/CPictureDecoder.h"

#include <cstring>

namespace
{
const juce::Identifier idProperty ("path");

// The characters the decoder takes from the text: '+' to 'z'; it skips all others.
bool carriesBits (juce::juce_wchar c)
{
    return c >= '+' && c <= 'z';
}
}

juce::MemoryBlock CLayoutPicture::bytesFromText (const juce::String& text)
{
    // A text read from damaged XML may hold a broken multi-byte character, and stepping
    // through one, here or in the framework's decoder, may step past the text's end. Its
    // length in bytes is taken from the bytes: the framework's count stops at such a character.
    const char* raw = text.toRawUTF8();
    if (! juce::CharPointer_UTF8::isValidString (raw, static_cast<int> (std::strlen (raw))))
        return {};

    auto p = text.getCharPointer();
    const auto dot = juce::CharacterFunctions::find (p, static_cast<juce::juce_wchar> ('.'));
    if (dot.isEmpty())
        return {};

    // The count as the decoder reads it: white space, an optional minus, digits.
    p.incrementToEndOfWhitespace();
    if (*p == '-')
        return {};
    size_t count = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        count = count * 10 + static_cast<size_t> (*p - '0');
        if (count > layoutLimits::maximumPictureBytes)
            return {};
    }

    size_t characters = 0;
    for (auto c = dot + 1; ! c.isEmpty(); ++c)
        if (carriesBits (*c))
            ++characters;
    if (count == 0 || characters * 6 < count * 8)
        return {};

    juce::MemoryBlock bytes;
    bytes.fromBase64Encoding (text);
    return bytes;
}

juce::Image CLayoutPicture::read (const juce::XmlElement& element, long long maximumPixels)
{
    const auto bytes = bytesFromText (element.getAllSubText());
    auto picture = CPictureDecoder::decode (bytes.getData(), bytes.getSize(), maximumPixels);
    if (picture.isValid())
        picture.getProperties()->set (idProperty, element.getTagName());
    return picture;
}

int CLayoutPicture::idOf (const juce::Image& picture)
{
    if (! picture.isValid() || ! picture.getProperties()->contains (idProperty))
        return -1;
    return layoutValues::readInteger (picture.getProperties()->getWithDefault (idProperty, {}).toString());
}
