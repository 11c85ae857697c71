/*
 * Works out per-user and shared folders from environment variables. The two home lookups share
 * baseFolder, which falls back to a folder below home, while dataDirs splits a list and has fixed
 * defaults. Relative values are ignored throughout.
 */
#include "processor/CUserFolders.h"

#include <cstdlib>

namespace
{
juce::String variable (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
}

// The rules take only absolute paths (JUCE would also take "~" for one).
bool isAbsolute (const juce::String& path)
{
    return path.startsWithChar ('/');
}

// $name when it is an absolute path, else homeRelative below the home folder.
juce::File baseFolder (const char* name, const char* homeRelative)
{
    // An unset variable reads as an empty string, which fails the absolute test just as a relative
    // path does, so one check covers all three cases.
    const juce::String value = variable (name);
    if (isAbsolute (value))
        return juce::File (value);
    const juce::File home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    if (home == juce::File())
        return {};
    return home.getChildFile (homeRelative);
}
}

namespace CUserFolders
{
juce::File configHome()
{
    return baseFolder ("XDG_CONFIG_HOME", ".config");
}

juce::File dataHome()
{
    return baseFolder ("XDG_DATA_HOME", ".local/share");
}

juce::Array<juce::File> dataDirs()
{
    juce::StringArray parts;
    // "/a::b:/c" yields /a and /c, in that order: empty and relative entries are dropped one by
    // one without rejecting the list.
    parts.addTokens (variable ("XDG_DATA_DIRS"), ":", {});
    juce::Array<juce::File> folders;
    for (const auto& part : parts)
        if (isAbsolute (part))
            folders.add (juce::File (part));
    if (folders.isEmpty())
        folders = { juce::File ("/usr/local/share"), juce::File ("/usr/share") };
    return folders;
}
}
