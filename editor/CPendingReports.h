#pragma once

#include "editor/CLayoutErrorReporter.h"
#include "processor/CUserInterface.h"

#include <utility>
#include <vector>

// Reports the editor holds until its window is on screen: a box opened before then would
// open while the host is still creating the window, or with no screen at all. Message thread.
class CPendingReports final : public CLayoutErrorReporter
{
public:
    void showLayoutError (const juce::String& title, const juce::String& message) override
    {
        reports.push_back ({ true, title, message });
    }

    void addMessage (const juce::String& title, const juce::String& text)
    {
        reports.push_back ({ false, title, text });
    }

    // Shows every report held, in the order they came, and forgets them.
    void showAll (CUserInterface& userInterface)
    {
        for (const auto& report : std::exchange (reports, {}))
        {
            if (report.layoutError)
                userInterface.showLayoutError (report.title, report.text);
            else
                userInterface.showMessage (report.title, report.text);
        }
    }

private:
    struct Report
    {
        bool layoutError;
        juce::String title, text;
    };

    std::vector<Report> reports;
};
