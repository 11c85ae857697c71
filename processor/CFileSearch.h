#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Searches for files below the folders of a search path: folders separated by ";", where a
// part in double quotes may hold ";"; parts are trimmed and unquoted, empty parts dropped.
// Every subfolder is searched, symbolic links included, but no folder twice, so link cycles
// end. Within a folder its files come first, then its subfolders, each in name order, so
// the nearest file wins and the answer does not depend on how the disk lists a folder.
// Names match a wildcard pattern with letter case ignored (instrument libraries come from
// systems whose file names ignore case). Parts that are not absolute paths or do not name a
// folder are skipped, and a file system root is never searched, not even through a link:
// searching a whole disk would stall the caller for minutes and find whatever file happens
// to share the name.
namespace CFileSearch
{
// [any; allocates]
juce::StringArray splitSearchPath (const juce::String& searchPath);

// [any; allocates, reads disk] Calls visit for every matching file, folder by folder in
// the order given, until visit returns false.
void forEachFileBelow (const juce::StringArray& folders, const juce::String& pattern,
                       const std::function<bool (const juce::File&)>& visit);

// [any; allocates, reads disk] The full path of the first file below the folders whose
// name matches fileName (used as a wildcard pattern), or an empty text.
juce::String findFirstBelow (const juce::StringArray& folders, const juce::String& fileName);

// [any; allocates, reads disk] The same below the folders of a search path.
juce::String findInSearchPath (const juce::String& searchPath, const juce::String& fileName);
}
