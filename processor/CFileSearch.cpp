#include "processor/CFileSearch.h"

#include "processor/CPathText.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The name's bytes kept, whatever they are: the file is then found again by them.
juce::String textOf (const fs::path& path)
{
    return CPathText::fromBytes (path.native());
}

class FolderWalk
{
public:
    FolderWalk (const juce::String& patternToMatch, const std::function<bool (const juce::File&)>& visitFile)
        : pattern (patternToMatch), visit (visitFile) {}

    // False once visit asked to stop.
    bool walk (const fs::path& folder)
    {
        std::error_code error;
        const fs::path real = fs::canonical (folder, error);
        if (error || real == real.root_path() || ! visited.insert (real).second)
            return true;

        std::vector<fs::path> files, subfolders;
        for (fs::directory_iterator it (folder, fs::directory_options::skip_permission_denied, error), end;
             ! error && it != end; it.increment (error))
        {
            std::error_code typeError;
            if (it->is_directory (typeError))
                subfolders.push_back (it->path());
            else if (it->is_regular_file (typeError))
                files.push_back (it->path());
        }
        std::sort (files.begin(), files.end());
        std::sort (subfolders.begin(), subfolders.end());

        for (const auto& file : files)
            if (textOf (file.filename()).matchesWildcard (pattern, true) && ! visit (juce::File (textOf (file))))
                return false;

        for (const auto& subfolder : subfolders)
            if (! walk (subfolder))
                return false;
        return true;
    }

private:
    const juce::String pattern;
    const std::function<bool (const juce::File&)>& visit;
    std::set<fs::path> visited;
};
} // namespace

namespace CFileSearch
{
juce::StringArray splitSearchPath (const juce::String& searchPath)
{
    juce::StringArray parts;
    parts.addTokens (searchPath, ";", "\"");
    parts.trim();
    parts.removeEmptyStrings();
    for (auto& part : parts)
        part = part.unquoted();
    return parts;
}

void forEachFileBelow (const juce::StringArray& folders, const juce::String& pattern,
                       const std::function<bool (const juce::File&)>& visit)
{
    FolderWalk walk (pattern, visit);
    for (const auto& part : folders)
    {
        if (! juce::File::isAbsolutePath (part))
            continue;
        const juce::File folder (part);   // "~" becomes the home folder
        if (! walk.walk (fs::path (CPathText::toBytes (folder.getFullPathName()))))
            return;
    }
}

juce::String findFirstBelow (const juce::StringArray& folders, const juce::String& fileName)
{
    juce::String found;
    forEachFileBelow (folders, fileName, [&found] (const juce::File& file) {
        found = file.getFullPathName();
        return false;
    });
    return found;
}

juce::String findInSearchPath (const juce::String& searchPath, const juce::String& fileName)
{
    return findFirstBelow (splitSearchPath (searchPath), fileName);
}
}
