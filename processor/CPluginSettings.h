#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// The per-user settings file "pluginsettings": the instruments folder, the folder last used
// to locate missing samples and the folder of the instrument file last opened by hand. It
// lives in the user's configuration folder ($XDG_CONFIG_HOME/Nelvaro Sampler Player/
// pluginsettings.dat); earlier versions kept it in a folder of that name in the home
// folder itself. Every instance of the plug-in opens its own copy; the file locks its
// values itself, so any thread may read and write them. A file that cannot be read or
// written leaves the values at their defaults, kept in memory only.
namespace CPluginSettings
{
// [any; allocates]
juce::PropertiesFile::Options options();

// [any; allocates] Where the file lives; none when the home folder is unknown.
juce::File file();

// [any; allocates] Where earlier versions kept it: ~/Nelvaro Sampler Player/pluginsettings.dat.
juce::File formerFile();

// [message; allocates, reads disk] Opens file(). While only formerFile() exists, its
// values are taken over and written to file() at once, so they move there the first time.
std::unique_ptr<juce::PropertiesFile> open();

// [any; allocates] The plug-in code's four characters read as a big-endian number,
// written in decimal, then ".instruments".
juce::String instrumentsFolderKey();

inline constexpr const char* missingFolderKey = "missing folder";
inline constexpr const char* loadInstrumentKey = "load instrument";
}
