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
// A file beyond the limits below is damaged and never read whole: the values start from
// their defaults, and it is moved aside (to the same name with ".too-large" added), so the
// next save writes a sound file in its place; a former file beyond them is not taken over.
std::unique_ptr<juce::PropertiesFile> open();

// The file holds three folder paths, one of them perhaps a list of folders: a few
// kilobytes. It may take at most largestStoredSize bytes on disk and, compressed (the
// framework reads compressed files too), hold at most largestContentSize bytes once
// inflated.
inline constexpr juce::int64 largestStoredSize = 1 << 20;
inline constexpr juce::int64 largestContentSize = 1 << 20;

// [any; allocates] Whether stored, a settings file from its start, keeps within the
// limits. Its length is taken from the stream (unknown counts as beyond); a compressed one
// is inflated in pieces only until it ends or passes largestContentSize.
bool withinLimits (juce::InputStream& stored);

// [any; allocates] The plug-in code's four characters read as a big-endian number,
// written in decimal, then ".instruments".
juce::String instrumentsFolderKey();

inline constexpr const char* missingFolderKey = "missing folder";
inline constexpr const char* loadInstrumentKey = "load instrument";
}
