#pragma once

#include "processor/CModuleLocation.h"

#include <juce_core/juce_core.h>

// Where the plug-in looks for instruments until the user chooses a folder: beside the
// plug-in first (a library copied next to the bundle, as on other systems), then the
// user's own library in the XDG data folder, then the system-wide libraries of the XDG data
// folders (a package installs one there, where a bundle under /usr/lib cannot keep any).
namespace CInstrumentFolders
{
// [any; allocates] dataFolder/vendor/product/Instruments, the names made fit for a file
// name.
juce::File libraryIn (const juce::File& dataFolder, const juce::String& vendor, const juce::String& product);

// [any; allocates] The default instruments search path: the module's own instruments folder
// (when its location is known), then libraryIn the user's data folder, then libraryIn each
// system data folder; separated by ";", a folder holding ";" in double quotes.
juce::String defaultSearchPath (const CModuleLocation& module, const juce::String& vendor, const juce::String& product);
}
