#include "processor/CModelText.h"

namespace CModelText
{
juce::String toJuce (const std::string& utf8)
{
    return juce::String::fromUTF8 (utf8.data(), static_cast<int> (utf8.size()));
}
}
