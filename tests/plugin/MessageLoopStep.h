#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own step of its message loop, declared only in its private headers (the loop
// itself needs modal loops, which the plug-in leaves out).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
