// Where the plug-in finds its instruments folder, from the path of its module file.
#include "processor/CModuleLocation.h"

#include <gtest/gtest.h>

TEST (ModuleLocation, TheBundleOrExecutableIsThePlugInsHome)
{
    struct Case { const char* modulePath; const char* home; const char* instruments; };
    const Case cases[] {
        { "/opt/plugins/NSPWin.vst3/Contents/x86_64-linux/NSPWin.so", "/opt/plugins", "/opt/plugins/NSPWin.instruments" },
        { "/usr/lib/lv2/NSPWin.lv2/libNSPWin.so", "/usr/lib/lv2", "/usr/lib/lv2/NSPWin.instruments" },
        { "/home/u/.vst3/Demo.VST3/Contents/x86_64-linux/NSPWin.so", "/home/u/.vst3", "/home/u/.vst3/Demo.instruments" },
        { "/opt/NSPWin/NSPWin", "/opt/NSPWin", "/opt/NSPWin/NSPWin.instruments" },
        { "/opt/win/NSPWin.vst3", "/opt/win", "/opt/win/NSPWin.instruments" },
        { "/opt/tools/nsp.host.so", "/opt/tools", "/opt/tools/nsp.host.instruments" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.modulePath);
        const auto location = CModuleLocation::fromModulePath (c.modulePath);
        EXPECT_EQ (location.homeFolder.getFullPathName(), c.home);
        EXPECT_EQ (location.defaultInstrumentsFolder().getFullPathName(), c.instruments);
    }
}

TEST (ModuleLocation, AnUnknownModuleGivesNoFolder)
{
    for (const char* path : { "", "NSPWin.so", "relative/NSPWin.vst3/Contents/x/NSPWin.so" })
    {
        SCOPED_TRACE (path);
        EXPECT_EQ (CModuleLocation::fromModulePath (path).defaultInstrumentsFolder(), juce::File());
    }
}
