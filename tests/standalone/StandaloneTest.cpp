// The Standalone program on an X display: it starts with no audio device and with ALSA's
// null device while no JACK server runs, opens its audio/MIDI settings from its Options
// menu, and quits cleanly when its window is closed.
#include "RunningStandalone.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace standalonetest;

namespace
{
constexpr const char* settingsTitle = "Audio/MIDI Settings";

// The title of a window in after that was not in before (titles counted with repeats);
// empty when there is none.
juce::String newTitle (const juce::StringArray& before, juce::StringArray after)
{
    for (const auto& title : before)
        if (const int i = after.indexOf (title); i >= 0)
            after.remove (i);
    return after.isEmpty() ? juce::String() : after[0];
}
}

TEST (Standalone, StartsOpensItsAudioSettingsAndQuitsCleanlyWithNoDeviceAndWithAlsasNullDevice)
{
    screentest::XScreen screen;
    ASSERT_EQ (screen.problem(), "");
    const juce::File home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // A server name no JACK server goes by, whatever runs on the machine.
    const std::string noJackServer = "nsp-no-server-" + std::to_string (getpid());

    struct Case { const char* name; const char* alsaConfig; };
    const Case cases[] {
        { "no device", "" },
        { "null device", alsaNullDevice },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto config = home.getChildFile ("alsa.conf");
        ASSERT_TRUE (config.replaceWithText (c.alsaConfig));
        RunningStandalone program ({ { "ALSA_CONFIG_PATH", config.getFullPathName().toStdString() },
                                     { "JACK_DEFAULT_SERVER", noJackServer } });
        ASSERT_TRUE (program.started());

        const auto window = windowOnScreen (screen);
        ASSERT_FALSE (window.isEmpty()) << "no window titled " << windowTitle
                                        << " among: " << screen.windowTitles().joinIntoString (", ");

        // The Options button sits at the left of the program's own title bar; its menu's
        // first item opens the settings.
        const auto before = screen.windowTitles();
        juce::String menuTitle;
        ASSERT_TRUE (clickUntil (screen, window.getPosition() + juce::Point<int> (30, 12),
                                 [&] { return (menuTitle = newTitle (before, screen.windowTitles())).isNotEmpty(); }))
            << "the Options menu did not open; windows: " << screen.windowTitles().joinIntoString (", ");
        // A menu takes no click in its first moments (one meant for the button that opened
        // it), which on a loaded machine last longer: the item is clicked until it opens.
        const auto menu = screen.boundsOfWindowTitled (menuTitle);
        EXPECT_TRUE (clickUntil (screen, menu.getPosition() + juce::Point<int> (30, 12),
                                 [&] { return screen.windowTitles().contains (settingsTitle); }))
            << "windows: " << screen.windowTitles().joinIntoString (", ");

        // Closed as a user does: the settings first, then the program's window.
        ASSERT_TRUE (repeatUntil (
            [&] {
                screen.focusWindowTitled (settingsTitle);
                screen.pressKey ("Escape");
            },
            [&] { return ! screen.windowTitles().contains (settingsTitle); }))
            << "the settings stay open after Escape";
        expectQuitsCleanlyWhenClosed (screen, program);
    }
}
