#pragma once

#include <juce_core/juce_core.h>

namespace nsp
{
// Any thread; does not allocate. True for an http:// or https:// address (scheme letter
// case ignored) with something after the scheme and none of the characters a shell or a
// launcher script could read as syntax: quotes, dollar signs, backticks, backslashes,
// whitespace and control characters.
bool isSafeWebAddress (const juce::String& address);

// Any thread; allocates. Opens a safe address in the user's browser through xdg-open,
// started directly (no shell sees the address) and not waited for; the launched program
// is handed to the system so no finished child is left behind. Anything else is ignored.
// True when xdg-open was started.
bool openWebAddress (const juce::String& address);
}
