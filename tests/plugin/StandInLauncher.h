#pragma once

// A stand-in for xdg-open, first on PATH while this lives: it writes the arguments it was
// started with, one a line, into a file beside itself, after waiting delaySeconds.
#include "tests/core/TempFolder.h"

#include <juce_core/juce_core.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

class StandInLauncher
{
public:
    explicit StandInLauncher (int delaySeconds = 0)
    {
        const std::string launcher = folder.file ("xdg-open").string();
        std::ofstream script (launcher);
        script << "#!/bin/sh\nsleep " << delaySeconds << "\nhere=\"$(dirname \"$0\")\"\n"
               << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$here/arguments.tmp\"\n"
               << "mv \"$here/arguments.tmp\" \"$here/arguments\"\n";
        script.close();
        chmod (launcher.c_str(), 0755);
        if (const char* path = std::getenv ("PATH"))
            oldPath = path;
        setenv ("PATH", (folder.file ("").string() + ":" + oldPath).c_str(), 1);
    }

    ~StandInLauncher()
    {
        setenv ("PATH", oldPath.c_str(), 1);
    }

    StandInLauncher (const StandInLauncher&) = delete;
    StandInLauncher& operator= (const StandInLauncher&) = delete;

    std::string file (const std::string& name) const { return folder.file (name).string(); }

    // The arguments once the stand-in has run; empty when it has not within timeoutMs.
    std::string arguments (int timeoutMs = 5000) const
    {
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
        while (juce::Time::getMillisecondCounter() < end)
        {
            if (std::ifstream in { folder.file ("arguments") })
            {
                std::stringstream text;
                text << in.rdbuf();
                return text.str();
            }
            juce::Thread::sleep (5);
        }
        return {};
    }

private:
    TempFolder folder;
    std::string oldPath;
};
