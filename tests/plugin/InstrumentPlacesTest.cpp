// Where a processor with no stored instruments folder finds its instruments: the user's
// library and the system-wide libraries in the XDG data folders; and that it plays when
// its settings cannot be written.
#include "processor/CNSP.h"

#include "InstrumentFolderFixtures.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace nsptest;

namespace
{
// The library folder of this plug-in below an XDG data folder.
fs::path libraryIn (const fs::path& dataFolder)
{
    return dataFolder / "Qarsten Instrument Sounds" / "Demo - Velmora" / "Instruments";
}

juce::StringArray programNames (CNSP& processor)
{
    juce::StringArray names;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        names.add (processor.getProgramName (i));
    return names;
}
}

TEST (InstrumentPlaces, TheUsersLibraryComesBeforeTheSystemsAndItsFirstInstrumentPlays)
{
    ScopedHome home;
    writeInstrument (libraryIn (home.systemData()) / "a.nse", { .name = "System" });
    const auto mine = writeInstrument (libraryIn (home.dataHome()) / "Keys" / "z.nse", { .name = "Mine" });

    CNSP processor;
    ASSERT_TRUE (waitForLoader (processor));
    EXPECT_EQ (programNames (processor), juce::StringArray ({ "Mine", "System" }));
    EXPECT_EQ (processor.getLoadedPath().toStdString(), mine);
    processor.prepareToPlay (44100.0, 512);
    EXPECT_GT (pairPeak (playNote (processor), 0), 0.01f);
}

TEST (InstrumentPlaces, AConfigFolderThatCannotBeWrittenStillFindsLoadsAndPlays)
{
    ScopedHome home;
    const auto blocked = home.path ("config-is-a-file");
    ASSERT_TRUE (juce::File (blocked.string()).replaceWithText ("not a folder"));
    ScopedVariable config ("XDG_CONFIG_HOME", blocked.string());
    writeInstrument (libraryIn (home.dataHome()) / "p.nse", { .name = "Piano" });

    {
        CNSP processor;
        ASSERT_TRUE (waitForLoader (processor));
        EXPECT_EQ (programNames (processor), juce::StringArray ({ "Piano" }));
        processor.prepareToPlay (44100.0, 512);
        EXPECT_GT (pairPeak (playNote (processor), 0), 0.01f);
    }
    EXPECT_TRUE (juce::File (blocked.string()).existsAsFile()) << "left as it was";
}
