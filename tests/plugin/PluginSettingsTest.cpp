// The per-user settings file: where it lives, its format and its keys, and the move from
// where earlier versions kept it.
#include "processor/CPluginSettings.h"

#include "InstrumentFolderFixtures.h"

#include <gtest/gtest.h>

using nsptest::ScopedHome;
using nsptest::ScopedVariable;

TEST (PluginSettings, LivesInTheUsersConfigFolderInBinaryFormWithKeysThatIgnoreCase)
{
    ScopedHome home;
    EXPECT_EQ (CPluginSettings::instrumentsFolderKey(), "1363694146.instruments");

    {
        auto settings = CPluginSettings::open();
        EXPECT_EQ (settings->getFile(), home.settingsFile());
        settings->setValue ("Missing Folder", "/samples");
        EXPECT_EQ (settings->getValue (CPluginSettings::missingFolderKey), "/samples");
        EXPECT_TRUE (settings->saveIfNeeded());
    }

    juce::MemoryBlock bytes;
    ASSERT_TRUE (home.settingsFile().loadFileAsData (bytes));
    EXPECT_FALSE (bytes.toString().startsWith ("<?xml")) << "stored in JUCE's binary form";
    EXPECT_EQ (home.storedValue ("missing folder"), "/samples");
    EXPECT_FALSE (home.formerSettingsFile().exists());
}

TEST (PluginSettings, WithoutXdgConfigHomeTheFileIsInDotConfig)
{
    ScopedHome home;
    ScopedVariable config ("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ (CPluginSettings::open()->getFile(), home.settingsFile()) << "HOME/.config is the default";
}

TEST (PluginSettings, TheFormerFileIsTakenOverOnceAndLeftInPlace)
{
    ScopedHome home;
    ScopedHome::storeValue (home.formerSettingsFile(), "missing folder", "/old samples");

    EXPECT_EQ (CPluginSettings::open()->getValue (CPluginSettings::missingFolderKey), "/old samples");
    EXPECT_EQ (home.storedValue ("missing folder"), "/old samples") << "written to the new place at once";
    EXPECT_TRUE (home.formerSettingsFile().existsAsFile());

    ScopedHome::storeValue (home.formerSettingsFile(), "missing folder", "/changed by an old version");
    EXPECT_EQ (CPluginSettings::open()->getValue (CPluginSettings::missingFolderKey), "/old samples")
        << "once the new file exists the former one is not read";
}

TEST (PluginSettings, AConfigFolderThatCannotBeWrittenKeepsTheValuesInMemory)
{
    // A file where the folder should be: no one can create the settings folder, root neither.
    ScopedHome home;
    const auto blocked = home.path ("config-is-a-file");
    ASSERT_TRUE (juce::File (blocked.string()).replaceWithText ("not a folder"));
    ScopedVariable config ("XDG_CONFIG_HOME", blocked.string());
    ScopedHome::storeValue (home.formerSettingsFile(), "missing folder", "/old samples");

    auto settings = CPluginSettings::open();
    EXPECT_EQ (settings->getValue (CPluginSettings::missingFolderKey), "/old samples");
    settings->setValue (CPluginSettings::loadInstrumentKey, "/picked");
    EXPECT_EQ (settings->getValue (CPluginSettings::loadInstrumentKey), "/picked");
    EXPECT_FALSE (settings->saveIfNeeded());
    EXPECT_TRUE (juce::File (blocked.string()).existsAsFile());
}
