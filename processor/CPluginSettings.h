#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// The per-user settings file "pluginsettings": the instruments folder, the folder last used
// to locate missing samples and the folder of the instrument file last opened by hand. JUCE
// keeps it in the user's home folder on Linux (~/Nelvaro Sampler Player/pluginsettings.dat).
// Every instance of the plug-in opens its own copy; the file locks its values itself, so
// any thread may read and write them.
namespace CPluginSettings
{
// [any; allocates]
juce::PropertiesFile::Options options();

// [message; allocates, reads disk]
std::unique_ptr<juce::PropertiesFile> open();

// [any; allocates] The plug-in code's four characters read as a big-endian number,
// written in decimal, then ".instruments".
juce::String instrumentsFolderKey();

inline constexpr const char* missingFolderKey = "missing folder";
inline constexpr const char* loadInstrumentKey = "load instrument";
}
