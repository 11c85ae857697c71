// Reading an instrument whose sample references differ in letter case from the files
// listed their samples folder once for every sample, so a read grew with the samples times
// the folder's files (10,000 such samples in one folder: over half a minute). One lookup
// object now lists each folder once for all the samples of a read.

#include "platform/NPathLookup.h"

#include "RiffBuilder.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
class PathLookupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* file : { "Kit/Samples/Piano/C4.wav", "Kit/Samples/Piano/d4.wav", "Kit/Samples/Strings/C4.wav",
                                  "Kit/Twins/a.wav", "Kit/Twins/A.wav" })
            write (file);
    }

    void write (const std::string& relative)
    {
        std::filesystem::create_directories (temp.file (relative).parent_path());
        ASSERT_TRUE (riff::writeFile (temp.file (relative), { 1, 2, 3 }));
    }

    std::string at (const std::string& relative) const { return temp.file (relative).string(); }

    TempFolder temp;
};

// One lookup, asked again and again in the same folders, answers each path as a lookup of
// its own does.
TEST_F (PathLookupTest, OneLookupForManyPathsAnswersAsAFreshOneForEach)
{
    const char* asked[] = { "Kit/samples/PIANO/c4.WAV", "KIT/Samples/Piano/D4.wav",   "Kit/Samples/Piano/C4.wav",
                            "kit/SAMPLES/piano/D4.WAV", "Kit/samples/strings/c4.wav", "Kit/Twins/A.WAV",
                            "kit/twins/a.wav",          "Kit/Samples/Piano/E4.wav",   "Kit/Sample/Piano/C4.wav",
                            "Kit/samples/Piano/../STRINGS/C4.wav" };
    NPathLookup shared;
    for (int round = 0; round < 2; ++round)
        for (const char* path : asked)
        {
            SCOPED_TRACE (path);
            EXPECT_EQ (shared.find (at (path)), findPathIgnoringCase (at (path)));
        }
    EXPECT_EQ (shared.find (at ("Kit/TWINS/A.wav")), at ("Kit/Twins/A.wav"));   // the first in byte order
    EXPECT_EQ (shared.find (at ("kit/samples/piano/D4.wav")), at ("Kit/Samples/Piano/d4.wav"));
}

// The folder is listed at the first lookup that matches a name in it: a file that comes
// later is not among its names, and only a new lookup finds it. A lookup that listed the
// folder every time would find it.
TEST_F (PathLookupTest, AFolderIsListedOnceForAllTheLookupsOfOneObject)
{
    NPathLookup lookup;
    ASSERT_EQ (lookup.find (at ("Kit/Samples/Piano/c4.wav")), at ("Kit/Samples/Piano/C4.wav"));

    write ("Kit/Samples/Piano/F4.wav");
    EXPECT_EQ (lookup.find (at ("Kit/Samples/Piano/f4.wav")), "");
    EXPECT_EQ (lookup.find (at ("Kit/Samples/Piano/F4.wav")), at ("Kit/Samples/Piano/F4.wav"));   // exact names are not listed
    EXPECT_EQ (NPathLookup().find (at ("Kit/Samples/Piano/f4.wav")), at ("Kit/Samples/Piano/F4.wav"));
}
} // namespace
