#pragma once

#include <juce_core/juce_core.h>

// The instruments a folder scan found: their files in program order and, at the same
// index, the display name each file's header gives. Never changed once published: a new
// scan publishes a new list, so the host's program calls and the editor read a list that
// no other thread alters.
struct CInstrumentList
{
    juce::StringArray files;
    juce::StringArray names;
};
