// The per-user settings file: where it lives, its format and its keys.
#include "processor/CPluginSettings.h"

#include "InstrumentFolderFixtures.h"

#include <gtest/gtest.h>

TEST (PluginSettings, livesInTheUsersHomeInBinaryFormWithKeysThatIgnoreCase)
{
    nsptest::ScopedHome home;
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
}
