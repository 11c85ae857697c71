#pragma once

// The built Standalone program run by a test on the X display: started with environment
// variables of the test's choosing, found on screen by its window's title, closed as a user
// closes it, and killed if a test leaves it running.
#include "Eventually.h"

#include "tests/screen/XScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace standalonetest
{
inline constexpr const char* windowTitle = "Demo - Velmora";
// An ALSA configuration (ALSA_CONFIG_PATH) whose one device, the default, is the null one:
// a device ALSA lists, as on a user's machine.
inline constexpr const char* alsaNullDevice = "pcm.!default { type null hint { show on description \"Null output\" } }\n";

// Does act until done() holds, giving each try ten seconds, for at most a minute. On a loaded
// machine a window of the program now and then takes no input in its first moments on screen
// (a click on its buttons or its menu, a key in its settings alike), so an input that did
// nothing is given again.
inline bool repeatUntil (const std::function<void()>& act, const std::function<bool()>& done)
{
    return eventually (
        [&] {
            act();
            return eventually (done, std::chrono::seconds (10));
        },
        std::chrono::seconds (60));
}

// Clicks at position, the pointer resting there first, until done() holds.
inline bool clickUntil (const screentest::XScreen& screen, juce::Point<int> position, const std::function<bool()>& done)
{
    return repeatUntil (
        [&] {
            screen.moveTo (position);
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
            screen.press();
            screen.release();
        },
        done);
}

class RunningStandalone
{
public:
    // The program with the test's environment, variables in settings replacing or adding
    // to it.
    explicit RunningStandalone (const std::map<std::string, std::string>& settings)
    {
        std::vector<std::string> variables;
        for (char** variable = environ; *variable != nullptr; ++variable)
        {
            const std::string entry (*variable);
            if (settings.count (entry.substr (0, entry.find ('='))) == 0)
                variables.push_back (entry);
        }
        for (const auto& [name, value] : settings)
            variables.push_back (name + "=" + value);

        std::vector<char*> environment;
        for (auto& variable : variables)
            environment.push_back (variable.data());
        environment.push_back (nullptr);
        char* arguments[] { const_cast<char*> (NSP_STANDALONE), nullptr };
        if (posix_spawn (&pid, NSP_STANDALONE, nullptr, nullptr, arguments, environment.data()) != 0)
            pid = -1;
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

// Where the program's window lies once it is on screen; empty when it does not show.
inline juce::Rectangle<int> windowOnScreen (const screentest::XScreen& screen)
{
    juce::Rectangle<int> window;
    eventually ([&] { return ! (window = screen.boundsOfWindowTitled (windowTitle)).isEmpty(); });
    return window;
}

// Closes the program's window with the close button, the last of its own title bar, and
// checks that the program then ends with status 0 and its window leaves the screen.
inline void expectQuitsCleanlyWhenClosed (const screentest::XScreen& screen, RunningStandalone& program)
{
    const auto closeButton = screen.boundsOfWindowTitled (windowTitle).getTopRight() + juce::Point<int> (-12, 12);
    ASSERT_TRUE (clickUntil (screen, closeButton, [&] { return program.ended(); }))
        << "still running after its window was closed; windows: " << screen.windowTitles().joinIntoString (", ");
    // The X server takes the window away only once it notices the program gone; until then
    // a program started next could be mistaken for this one by its window's title.
    EXPECT_TRUE (eventually ([&] { return screen.boundsOfWindowTitled (windowTitle).isEmpty(); }))
        << "its window stays on screen after it ended";
    ASSERT_TRUE (WIFEXITED (*program.exitStatus)) << "ended by signal " << WTERMSIG (*program.exitStatus);
    EXPECT_EQ (WEXITSTATUS (*program.exitStatus), 0);
}
} // namespace standalonetest
