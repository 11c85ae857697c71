#pragma once

#include <juce_core/juce_core.h>

// Where a layout that cannot be read is reported: a message box in the product, a
// record in tests.
class CLayoutErrorReporter
{
public:
    virtual ~CLayoutErrorReporter() = default;

    // Message thread. Shows a message box with this title and message and one "OK"
    // button; returns without waiting for it.
    virtual void showLayoutError (const juce::String& title, const juce::String& message) = 0;
};
