#pragma once

#include <juce_core/juce_core.h>

#include <string>

// A path is bytes to the file system and text to JUCE. The bytes of a name written on
// another system need not be UTF-8, and converting them as UTF-8 loses them; these keep
// them: each byte that is no part of a UTF-8 character becomes the code point U+DC00 plus
// the byte (U+DC80 to U+DCFF, which no UTF-8 text holds) and turns back into that byte.
// Paths that are UTF-8 are the same text either way.
namespace CPathText
{
// [any; allocates]
juce::String fromBytes (const std::string& bytes);
// [any; allocates] The bytes fromBytes took the text from; other text as UTF-8.
std::string toBytes (const juce::String& text);
}
