#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

#include <memory>

namespace screentest
{
// The test's own connection to the X display the windows are on: pictures of the screen
// as the user sees it, and pointer and key input made through the server's test extension,
// so events reach whatever window lies under the pointer, a host's or an embedded
// plug-in's. Message thread of the test.
class XScreen
{
public:
    XScreen();
    ~XScreen();

    XScreen (const XScreen&) = delete;
    XScreen& operator= (const XScreen&) = delete;

    // Why the display cannot serve the tests (no display, no test extension, not true
    // colour of 24 bits or more); empty when it can.
    juce::String problem() const;

    // The pixels of area (screen coordinates) as they are on screen, opaque.
    juce::Image capture (juce::Rectangle<int> area) const;

    void moveTo (juce::Point<int> position) const;
    void press() const;     // left button
    void release() const;
    void pressKey (const char* keyName) const;   // an X key name such as "Down" or "Return"

    // The titles of the windows on screen that are not inside another window: the
    // plug-in's boxes and choosers, and the tests' own windows.
    juce::StringArray windowTitles() const;

    // Gives the keyboard to the window on screen with this title; false when there is none.
    bool focusWindowTitled (const juce::String& title) const;

    // Where the window on screen with this title lies (screen coordinates); empty when there
    // is none.
    juce::Rectangle<int> boundsOfWindowTitled (const juce::String& title) const;

private:
    // Runs visit for each window on screen that is not inside another, with its title,
    // until visit returns true.
    void forEachTopWindow (const std::function<bool (unsigned long window, const juce::String& title)>& visit) const;

    struct Connection;
    std::unique_ptr<Connection> connection;
};
}
