// The Standalone program on an X display: it starts with no audio device and with ALSA's
// null device, opens its audio/MIDI settings from its Options menu, and quits cleanly when
// its window is closed.
#include "tests/screen/XScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;
constexpr const char* windowTitle = "Demo - Velmora";
constexpr const char* settingsTitle = "Audio/MIDI Settings";

// Asks until done() holds, for at most 30 seconds: the program starts, draws and quits at
// the pace of the machine.
bool eventually (const std::function<bool()>& done)
{
    const auto end = Clock::now() + std::chrono::seconds (30);
    while (! done())
    {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    return true;
}

// The Standalone program running with ALSA configured by the file alsaConfig alone; it is
// killed if a test leaves it running.
class RunningStandalone
{
public:
    explicit RunningStandalone (const juce::File& alsaConfig)
    {
        setenv ("ALSA_CONFIG_PATH", alsaConfig.getFullPathName().toRawUTF8(), 1);
        char* arguments[] { const_cast<char*> (NSP_STANDALONE), nullptr };
        if (posix_spawn (&pid, NSP_STANDALONE, nullptr, nullptr, arguments, environ) != 0)
            pid = -1;
        unsetenv ("ALSA_CONFIG_PATH");
    }

    ~RunningStandalone()
    {
        if (pid > 0 && ! exitStatus)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    RunningStandalone (const RunningStandalone&) = delete;
    RunningStandalone& operator= (const RunningStandalone&) = delete;

    bool started() const { return pid > 0; }

    // Whether it has ended, collecting its exit status when it has.
    bool ended()
    {
        int status = 0;
        if (! exitStatus && waitpid (pid, &status, WNOHANG) == pid)
            exitStatus = status;
        return exitStatus.has_value();
    }

    std::optional<int> exitStatus;

private:
    pid_t pid = -1;
};

// The title of a window in after that was not in before (titles counted with repeats);
// empty when there is none.
juce::String newTitle (const juce::StringArray& before, juce::StringArray after)
{
    for (const auto& title : before)
        if (const int i = after.indexOf (title); i >= 0)
            after.remove (i);
    return after.isEmpty() ? juce::String() : after[0];
}

void clickAt (const screentest::XScreen& screen, juce::Point<int> position)
{
    screen.moveTo (position);
    screen.press();
    screen.release();
}
}

TEST (Standalone, startsOpensItsAudioSettingsAndQuitsCleanlyWithNoDeviceAndWithAlsasNullDevice)
{
    screentest::XScreen screen;
    ASSERT_EQ (screen.problem(), "");
    const juce::File home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    struct Case { const char* name; const char* alsaConfig; };
    const Case cases[] {
        { "no device", "" },
        { "null device", "pcm.!default { type null hint { show on description \"Null output\" } }\n" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto config = home.getChildFile ("alsa.conf");
        ASSERT_TRUE (config.replaceWithText (c.alsaConfig));
        RunningStandalone program (config);
        ASSERT_TRUE (program.started());

        juce::Rectangle<int> window;
        ASSERT_TRUE (eventually ([&] { return ! (window = screen.boundsOfWindowTitled (windowTitle)).isEmpty(); }))
            << "no window titled " << windowTitle << " among: " << screen.windowTitles().joinIntoString (", ");

        // The Options button sits at the left of the program's own title bar; its menu's
        // first item opens the settings.
        const auto before = screen.windowTitles();
        clickAt (screen, window.getPosition() + juce::Point<int> (30, 12));
        juce::String menuTitle;
        ASSERT_TRUE (eventually ([&] { return (menuTitle = newTitle (before, screen.windowTitles())).isNotEmpty(); }))
            << "the Options menu did not open; windows: " << screen.windowTitles().joinIntoString (", ");
        // A menu takes no click in its first moments (one meant for the button that opened
        // it), so the pointer rests on the item before it clicks.
        const auto menu = screen.boundsOfWindowTitled (menuTitle);
        screen.moveTo (menu.getPosition() + juce::Point<int> (30, 12));
        std::this_thread::sleep_for (std::chrono::milliseconds (500));
        clickAt (screen, menu.getPosition() + juce::Point<int> (30, 12));
        EXPECT_TRUE (eventually ([&] { return screen.windowTitles().contains (settingsTitle); }))
            << "windows: " << screen.windowTitles().joinIntoString (", ");

        // Closed as a user does: the settings first, then the program's window.
        ASSERT_TRUE (screen.focusWindowTitled (settingsTitle));
        screen.pressKey ("Escape");
        ASSERT_TRUE (eventually ([&] { return ! screen.windowTitles().contains (settingsTitle); }));
        // The close button is the last of the program's own title bar, on the right.
        screen.moveTo (window.getTopRight() + juce::Point<int> (-12, 12));
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        clickAt (screen, window.getTopRight() + juce::Point<int> (-12, 12));
        ASSERT_TRUE (eventually ([&] { return program.ended(); })) << "still running after its window was closed";
        ASSERT_TRUE (WIFEXITED (*program.exitStatus)) << "ended by signal " << WTERMSIG (*program.exitStatus);
        EXPECT_EQ (WEXITSTATUS (*program.exitStatus), 0);
    }
}
