#pragma once

#include "editor/CLayoutErrorReporter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The plug-in's dialogs: the wait cursor while an instrument file is read, the message box
// of a failed load, the folder chooser that locates a missing sample, and the editor's
// menus, file choosers, information box, layout errors and web addresses. Message thread only; none of
// them waits for the user. Tests put their own in place to answer the dialogs and to see
// on which thread they are called.
class CUserInterface : public CLayoutErrorReporter
{
public:
    virtual ~CUserInterface() = default;

    virtual void showWaitCursor (bool shown) = 0;   // [message]

    // [message] The plug-in's window, which the boxes and choosers open over while it is on
    // screen (they open centred on the screen otherwise); it may be deleted at any time.
    virtual void openOver (juce::Component* window) = 0;

    // [message; allocates] A message box without icon with a single "OK" button.
    virtual void showMessage (const juce::String& title, const juce::String& text) = 0;

    // [message; allocates] A folder chooser starting at start. answer receives the chosen
    // folder, or no file when the user cancels; it is not called once this object has been
    // destroyed.
    virtual void chooseFolder (const juce::String& title, const juce::File& start,
                               std::function<void (const juce::File&)> answer) = 0;

    // [message; allocates] A file chooser for opening one file matching pattern, starting
    // at start. answer receives the file, or no file when the user cancels; as for
    // chooseFolder.
    virtual void chooseFile (const juce::String& title, const juce::File& start, const juce::String& pattern,
                             std::function<void (const juce::File&)> answer) = 0;

    // [message; allocates] Shows the menu. answer receives the chosen item's id, or 0 when
    // it is dismissed.
    virtual void showMenu (juce::PopupMenu menu, std::function<void (int)> answer) = 0;

    // [message; allocates] A box without icon with "OK" and "Cancel" buttons, in these
    // colours.
    virtual void showInfoBox (const juce::String& title, const juce::String& text, juce::Colour background,
                              juce::Colour textColour) = 0;

    // [message; allocates] Opens an http or https address in the user's browser; other
    // addresses are ignored.
    virtual void openWebAddress (const juce::String& address) = 0;
};

// [message; allocates] The product's dialogs: JUCE's native dialogs, shown asynchronously.
std::unique_ptr<CUserInterface> makeJuceUserInterface();
