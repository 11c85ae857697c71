// The user's XDG folders and the default instruments search path built on them.
#include "processor/CFileSearch.h"
#include "processor/CInstrumentFolders.h"
#include "processor/CUserFolders.h"

#include "InstrumentFolderFixtures.h"

#include <gtest/gtest.h>

using nsptest::ScopedVariable;

TEST (UserFolders, EachVariableOrItsDefaultBelowHome)
{
    // Unset, empty and relative values all mean the default; only absolute paths count.
    struct Case { std::optional<std::string> config, data, dirs; const char* wantConfig; const char* wantData; std::vector<std::string> wantDirs; };
    const Case cases[] {
        { "/c", "/d", "/s1:/s2", "/c", "/d", { "/s1", "/s2" } },
        { std::nullopt, std::nullopt, std::nullopt, "/h/.config", "/h/.local/share", { "/usr/local/share", "/usr/share" } },
        { "", "", "", "/h/.config", "/h/.local/share", { "/usr/local/share", "/usr/share" } },
        { "rel", "~/d", "rel::/s::", "/h/.config", "/h/.local/share", { "/s" } },
        { "/c", "/d", "rel:", "/c", "/d", { "/usr/local/share", "/usr/share" } },
    };
    ScopedVariable home ("HOME", "/h");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.config.value_or ("(unset)") << " | " << c.dirs.value_or ("(unset)"));
        ScopedVariable config ("XDG_CONFIG_HOME", c.config), data ("XDG_DATA_HOME", c.data), dirs ("XDG_DATA_DIRS", c.dirs);
        EXPECT_EQ (CUserFolders::configHome().getFullPathName(), c.wantConfig);
        EXPECT_EQ (CUserFolders::dataHome().getFullPathName(), c.wantData);
        juce::StringArray got;
        for (const auto& folder : CUserFolders::dataDirs())
            got.add (folder.getFullPathName());
        juce::StringArray want;
        for (const auto& folder : c.wantDirs)
            want.add (folder);
        EXPECT_EQ (got, want);
    }
}

TEST (InstrumentFolders, BesideThePlugInThenTheUsersLibraryThenTheSystemsInOneSearchPath)
{
    ScopedVariable data ("XDG_DATA_HOME", "/home/u/.local/share");
    ScopedVariable dirs ("XDG_DATA_DIRS", "/usr/local/share:/opt/a;b/share");
    const auto module = CModuleLocation::fromModulePath ("/home/u/.vst3/NSPWin.vst3/Contents/x86_64-linux/NSPWin.so");

    const auto path = CInstrumentFolders::defaultSearchPath (module, "Maker: Sounds", "Piano/Grand");
    const juce::StringArray expected {
        "/home/u/.vst3/NSPWin.instruments",
        "/home/u/.local/share/Maker Sounds/PianoGrand/Instruments",
        "/usr/local/share/Maker Sounds/PianoGrand/Instruments",
        "/opt/a;b/share/Maker Sounds/PianoGrand/Instruments",
    };
    EXPECT_EQ (CFileSearch::splitSearchPath (path), expected) << path;

    // A module whose place is unknown adds no folder of its own.
    const auto withoutModule = CInstrumentFolders::defaultSearchPath (CModuleLocation::fromModulePath (""), "V", "P");
    EXPECT_EQ (CFileSearch::splitSearchPath (withoutModule),
               juce::StringArray ({ "/home/u/.local/share/V/P/Instruments", "/usr/local/share/V/P/Instruments",
                                    "/opt/a;b/share/V/P/Instruments" }));
}
