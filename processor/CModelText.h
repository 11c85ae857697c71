#pragma once

#include <juce_core/juce_core.h>

#include <string>

// The model's texts (instrument, vendor and group names, the reasons a read gives) are
// UTF-8 bytes as the file holds them; JUCE's are Strings. Paths are not such texts: their
// bytes need not be UTF-8, and CPathText keeps them both ways.
namespace CModelText
{
// [any; allocates]
juce::String toJuce (const std::string& utf8);
}
