#pragma once

// Helpers for tests of the editor's controls: rendering, synthesised mouse events and
// running the message loop for a while.
#include <juce_gui_basics/juce_gui_basics.h>

#include "MessageLoopStep.h"

#include <dlfcn.h>

namespace controlTest
{
// The component painted on its own into a transparent picture of its size.
inline juce::Image render (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

// A mouse event at position on component, for a press made at downPosition.
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::Point<float> downPosition, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys(),
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, downPosition, now, clicks, position != downPosition);
}

inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position)
{
    return mouseEvent (component, position, position);
}

// The test display runs without a window manager, so the window-manager properties the
// framework sets on new windows refer to atoms that do not exist; X reports that as an
// error, which a plug-in leaves to its host and which would otherwise end the test program.
inline void ignoreXErrors()
{
    static const bool quiet = []
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);
        if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
            if (auto* setHandler = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
                setHandler ([] (void*, void*) { return 0; });
        return true;
    }();
    juce::ignoreUnused (quiet);
}

// Puts a component in a window of its own on the (virtual) display.
inline void showOnDesktop (juce::Component& component)
{
    ignoreXErrors();
    component.setVisible (true);
    component.addToDesktop (0);
}

// Runs the message loop on this thread (the test's message thread) for a while.
inline void runMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
}
}
