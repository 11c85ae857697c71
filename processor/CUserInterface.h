#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The GUI calls the processor makes itself, apart from the editor: the wait cursor while an
// instrument file is read, the message box of a failed load and the folder chooser that
// locates a missing sample. Message thread only; none of them waits for the user. Tests
// put their own in place to answer the dialogs and to see on which thread they are called.
class CUserInterface
{
public:
    virtual ~CUserInterface() = default;

    virtual void showWaitCursor (bool shown) = 0;

    // A message box without icon with a single "OK" button.
    virtual void showMessage (const juce::String& title, const juce::String& text) = 0;

    // A folder chooser starting at start. answer receives the chosen folder, or no file when
    // the user cancels; it is not called once this object has been destroyed.
    virtual void chooseFolder (const juce::String& title, const juce::File& start,
                               std::function<void (const juce::File&)> answer) = 0;
};

// Message thread. The product's dialogs: JUCE's native dialogs, shown asynchronously.
std::unique_ptr<CUserInterface> makeJuceUserInterface();
