#pragma once

#include <juce_core/juce_core.h>

// Looks over a layout text before the XML parser sees it. The parser recurses once per
// element level, grows attribute values by exact-size copies, and never returns from a
// processing instruction followed by text inside an element, so a deeply nested,
// reference-laden or such text could exhaust the stack or hang; these texts are refused.
// The walk follows the parser's own reading of tags, quotes, comments and CDATA, and
// refuses whatever it does not recognise, so that it never under-counts the nesting.
class CLayoutTextGuard
{
public:
    // Any thread; does not allocate unless it refuses. Empty when the text may be parsed,
    // else why not.
    static juce::String check (const juce::String& text);

    // Any thread. Empty when a text of this many UTF-8 bytes may be parsed, else why not;
    // lets a caller refuse a text before converting it.
    static juce::String checkSize (size_t bytes);
};
