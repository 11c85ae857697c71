#include "instrument/NSamplePath.h"
#include "platform/NPathLookup.h"

#include "RiffBuilder.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
struct ResolveCase
{
    const char* label;
    const char* reference;
    const char* instrumentPath;
    const char* expected;
};

class ResolveSamplePathTest : public ::testing::TestWithParam<ResolveCase>
{
};

TEST_P (ResolveSamplePathTest, GivesThePathToOpen)
{
    const ResolveCase& c = GetParam();
    EXPECT_EQ (resolveSamplePath (c.reference, c.instrumentPath), c.expected);
}

INSTANTIATE_TEST_SUITE_P (References, ResolveSamplePathTest, ::testing::Values (
    // Windows-authored instruments
    ResolveCase { "mixedSeparatorsStepUp", "..\\Samples/Piano A.wav", "D:\\Instruments\\Grand\\Grand.nse", "D:/Instruments/Samples/Piano A.wav" },
    ResolveCase { "twoStepsUp", "..\\..\\Drums\\Kick.wav", "C:\\A\\B\\C\\Kit.nse", "C:/A/Drums/Kick.wav" },
    ResolveCase { "driveCannotStepUp", "..\\..\\Drums\\Kick.wav", "C:\\Kit.nse", "C:/Drums/Kick.wav" },
    ResolveCase { "forwardSlashesInSubfolders", "Samples/Low/C1.wav", "C:\\Kits\\Kit.nse", "C:/Kits/Samples/Low/C1.wav" },
    ResolveCase { "everyStepCountsAndCuts", "Samples\\..\\Other\\x.wav", "C:\\A\\B\\Kit.nse", "C:/A/Other/x.wav" },
    // Absolute Windows references are kept, with "/" separators
    ResolveCase { "driveLetterReferenceKept", "C:\\Samples\\x.wav", "/home/u/Kit.nse", "C:/Samples/x.wav" },
    ResolveCase { "leadingBackslashReferenceKept", "\\Samples\\x.wav", "/home/u/Kit.nse", "/Samples/x.wav" },
    // Native instrument paths
    ResolveCase { "nativeSubfolder", "Samples/A.wav", "/home/u/Kit/Kit.nse", "/home/u/Kit/Samples/A.wav" },
    ResolveCase { "nativeBackslashReference", "Samples\\Low\\A.wav", "/home/u/Kit/Kit.nse", "/home/u/Kit/Samples/Low/A.wav" },
    ResolveCase { "nativeStepsUp", "../../Shared/A.wav", "/home/u/Kit/Kit.nse", "/home/Shared/A.wav" },
    ResolveCase { "stepsStopAtTheRoot", "../../../../x.wav", "/a/Kit.nse", "/x.wav" },
    ResolveCase { "backslashInInstrumentFolder", "..\\A.wav", "/home/u/Kit\\Sub\\Kit.nse", "/home/u/Kit/A.wav" },
    // Kept as given
    ResolveCase { "emptyReference", "", "/home/u/Kit.nse", "" },
    ResolveCase { "instrumentPathStartingWithDot", "Samples\\A.wav", "./Kit.nse", "Samples/A.wav" },
    ResolveCase { "instrumentPathWithoutFolder", "..\\Samples\\A.wav", "Kit.nse", "../Samples/A.wav" }),
    [] (const auto& info) { return std::string (info.param.label); });

class SampleLookupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* file : { "Kit/Samples/Piano/C4.wav", "Kit/Samples/Piano/d4.wav", "Kit/Twins/a.wav", "Kit/Twins/A.wav" })
        {
            std::filesystem::create_directories (temp.file (file).parent_path());
            ASSERT_TRUE (riff::writeFile (temp.file (file), { 1, 2, 3 }));
        }
    }

    std::string at (const std::string& relative) const { return temp.file (relative).string(); }

    TempFolder temp;
};

TEST_F (SampleLookupTest, FindsFilesWhateverTheCaseFolderByFolder)
{
    const struct
    {
        const char* asked;
        const char* found;   // empty: not found
    } cases[] = {
        { "Kit/Samples/Piano/C4.wav", "Kit/Samples/Piano/C4.wav" },
        { "Kit/samples/PIANO/c4.WAV", "Kit/Samples/Piano/C4.wav" },
        { "KIT/Samples/Piano/D4.wav", "Kit/Samples/Piano/d4.wav" },
        { "Kit//Samples/./Piano/../Piano/c4.wav", "Kit/Samples/Piano/../Piano/C4.wav" },
        { "Kit/Twins/A.WAV", "Kit/Twins/A.wav" },   // two candidates: the first in byte order
        { "Kit/Samples/Piano/E4.wav", "" },
        { "Kit/Sample/Piano/C4.wav", "" },
        { "Kit/Samples/Piano/C4.wav/x", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.asked);
        const std::string expected = *c.found != 0 ? std::filesystem::path (at (c.found)).lexically_normal().string() : "";
        const std::string found = findPathIgnoringCase (at (c.asked));
        EXPECT_EQ (found.empty() ? found : std::filesystem::path (found).lexically_normal().string(), expected);
    }
}

TEST_F (SampleLookupTest, SampleFilesAreLookedUpNextToTheInstrument)
{
    const std::string instrument = at ("Kit/Kit.nse");
    EXPECT_EQ (findSampleFile ("samples\\piano\\C4.WAV", instrument), at ("Kit/Samples/Piano/C4.wav"));
    EXPECT_EQ (findSampleFile ("Samples/Piano/d4.wav", instrument), at ("Kit/Samples/Piano/d4.wav"));
    EXPECT_EQ (findSampleFile ("Samples\\Piano\\F4.wav", instrument), "");
    EXPECT_EQ (findSampleFile ("", instrument), "");
}

// The resolution counts the folders of the instrument path as written: one relative to
// the current folder ("nse/a.nse") used to lose the folders its "../" references step up
// into. Made absolute first, it keeps them; references of absolute paths resolve as before.
TEST (AbsoluteInstrumentPath, IsTakenFromTheCurrentFolderWithoutDotFolders)
{
    const std::filesystem::path here = std::filesystem::current_path();
    const std::string up = here.parent_path().string();
    const struct
    {
        const char* given;
        std::string expected;
    } cases[] = {
        { "nse/a.nse", (here / "nse/a.nse").string() },
        { "./nse/a.nse", (here / "nse/a.nse").string() },
        { "../lib/nse/a.nse", up + "/lib/nse/a.nse" },
        { "a.nse", (here / "a.nse").string() },
        { "/lib/samples/../nse/./a.nse", "/lib/nse/a.nse" },
        { "/lib/nse/a.nse", "/lib/nse/a.nse" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (absoluteInstrumentPath (c.given), c.expected) << c.given;

    EXPECT_EQ (resolveSamplePath ("../samples/x.wav", absoluteInstrumentPath ("nse/a.nse")), (here / "samples/x.wav").string());
    EXPECT_EQ (resolveSamplePath ("..\\samples\\x.wav", absoluteInstrumentPath ("./nse/a.nse")), (here / "samples/x.wav").string());
    EXPECT_EQ (resolveSamplePath ("s..\\x.wav", absoluteInstrumentPath ("/lib/nse/a.nse")), "/lib/x.wav")
        << "a folder name ending in \"..\" still counts as a step up";
}

TEST_F (SampleLookupTest, AbsoluteWindowsReferencesAreNeverLookedFor)
{
    // Even where the part after the drive or the backslash names an existing file here.
    const std::string instrument = at ("Kit/Kit.nse");
    const std::string existing = at ("Kit/Samples/Piano/C4.wav");
    EXPECT_EQ (findSampleFile ("\\" + existing.substr (1), instrument), "");
    EXPECT_EQ (findSampleFile ("C:" + existing, instrument), "");
    EXPECT_TRUE (isAbsoluteWindowsReference ("D:\\x.wav"));
    EXPECT_TRUE (isAbsoluteWindowsReference ("\\\\server\\x.wav"));
    EXPECT_FALSE (isAbsoluteWindowsReference ("Samples\\x.wav"));
    EXPECT_FALSE (isAbsoluteWindowsReference ("/abs/x.wav"));
    EXPECT_FALSE (isAbsoluteWindowsReference (""));
}
} // namespace
