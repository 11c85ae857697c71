#pragma once

#include <juce_core/juce_core.h>

// The user's folders for settings and data as the XDG Base Directory rules place them: each
// from its environment variable, or its default below the home folder when the variable is
// unset, empty or not an absolute path. Nothing here creates a folder or reads the disk.
namespace CUserFolders
{
// [any; allocates] $XDG_CONFIG_HOME, else ~/.config; none when the home folder is unknown.
juce::File configHome();

// [any; allocates] $XDG_DATA_HOME, else ~/.local/share; none when the home folder is
// unknown.
juce::File dataHome();

// [any; allocates] The absolute folders of $XDG_DATA_DIRS (separated by ":"), in order;
// /usr/local/share and /usr/share when it names none.
juce::Array<juce::File> dataDirs();
}
