#pragma once

#include "editor/CLayoutErrorReporter.h"

// Reports layout errors in the framework's asynchronous message box.
class CLayoutAlertReporter final : public CLayoutErrorReporter
{
public:
    // Message thread; allocates the box.
    void showLayoutError (const juce::String& title, const juce::String& message) override;
};
