/*
 * Passes title and message unchanged to JUCE's warning box; the user's answer is ignored.
 */
#include "editor/CLayoutAlertReporter.h"

#include <juce_gui_basics/juce_gui_basics.h>

void CLayoutAlertReporter::showLayoutError (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK");
}
