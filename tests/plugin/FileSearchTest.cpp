// The search below the folders of a search path that lists instruments and finds samples.
#include "processor/CFileSearch.h"

#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{
struct FileSearch : ::testing::Test
{
    juce::String path (const std::string& relative) const { return juce::String (temp.file (relative).string()); }

    void touch (const std::string& relative) const
    {
        fs::create_directories (temp.file (relative).parent_path());
        std::ofstream (temp.file (relative)) << "x";
    }

    juce::StringArray findAll (const juce::String& searchPath, const juce::String& pattern) const
    {
        juce::StringArray found;
        CFileSearch::forEachFileBelow (CFileSearch::splitSearchPath (searchPath), pattern, [&found] (const juce::File& f) {
            found.add (f.getFullPathName());
            return true;
        });
        return found;
    }

    TempFolder temp;
};
} // namespace

TEST_F (FileSearch, SplitsASearchPathAtSemicolonsOutsideQuotes)
{
    struct Case { const char* text; juce::StringArray parts; };
    const Case cases[] {
        { "/a;/b", { "/a", "/b" } },
        { " /a ; ;/b;", { "/a", "/b" } },
        { "\"/x;y\";/b", { "/x;y", "/b" } },
        { "", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (CFileSearch::splitSearchPath (c.text), c.parts) << c.text;
}

TEST_F (FileSearch, MatchesNamesIgnoringCaseNearestFirstAndInNameOrder)
{
    touch ("lib/b/deep/Piano.NSE");
    touch ("lib/a/piano.nse");
    touch ("lib/Z.nse");
    touch ("lib/readme.txt");
    touch ("other/c.nse");

    EXPECT_EQ (findAll (path ("lib") + ";" + path ("other"), "*.nse"),
               juce::StringArray (path ("lib/Z.nse"), path ("lib/a/piano.nse"), path ("lib/b/deep/Piano.NSE"), path ("other/c.nse")));
    EXPECT_EQ (CFileSearch::findInSearchPath (path ("lib"), "PIANO.nse"), path ("lib/a/piano.nse"));
    EXPECT_EQ (CFileSearch::findInSearchPath (path ("lib"), "missing.wav"), "");
}

TEST_F (FileSearch, FollowsLinksButNeverRoundACycleNorIntoAFileSystemRoot)
{
    touch ("lib/sub/tone.wav");
    fs::create_directory_symlink (temp.file ("lib"), temp.file ("lib/sub/back"));   // a cycle
    fs::create_directory_symlink ("/", temp.file ("lib/root"));
    touch ("shared/extra.wav");
    fs::create_directory_symlink (temp.file ("shared"), temp.file ("lib/linked"));

    EXPECT_EQ (findAll (path ("lib"), "*.wav"), juce::StringArray (path ("lib/linked/extra.wav"), path ("lib/sub/tone.wav")));
    // /etc/passwd lies below "/", which is never searched.
    EXPECT_EQ (CFileSearch::findInSearchPath (path ("lib"), "passwd"), "");
    EXPECT_EQ (CFileSearch::findInSearchPath ("/", "passwd"), "");
    EXPECT_EQ (CFileSearch::findInSearchPath ("/etc", "passwd"), "/etc/passwd");
}

TEST_F (FileSearch, SkipsPartsThatAreNoAbsoluteFolder)
{
    touch ("lib/tone.wav");
    const juce::String searchPath = "relative/folder;" + path ("lib/tone.wav") + ";" + path ("missing") + ";" + path ("lib");
    EXPECT_EQ (CFileSearch::findInSearchPath (searchPath, "tone.wav"), path ("lib/tone.wav"));
}
