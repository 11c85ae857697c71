#pragma once

// Instruments with the faults users meet, written into an instruments folder for the
// on-screen tests: samples the library lost, a layout of the test's choice, a file cut off.
#include "EditorOnScreen.h"

namespace screentest
{
// Two groups over the keyboard: the lower half plays a sample that is there, the upper half
// one the library lost.
inline void writeMissingSamples (const fs::path& folder)
{
    writeInstrument (folder / "missing.nse", { .groups = { { .sample = "tone.wav", .keyLow = 0, .keyHigh = 61 },
                                                           { .sample = "Lost/gone.wav", .keyLow = 62, .keyHigh = 127 } },
                                               .layout = "<player/>" },
                     false);
    writeTone (folder / "tone.wav");
}

inline void writeWithLayout (const fs::path& folder, const std::string& layout, const juce::MemoryBlock& picture = {})
{
    writeInstrumentWithLayout (folder / "fault.nse", layout, picture);
}

// The file ends after its header, where its groups begin: the count of groups is there, the
// groups are not. (The same instrument without groups tells where that is.)
inline void writeCutOff (const fs::path& folder)
{
    const fs::path headerOnly = folder.parent_path() / "header-only.nse";
    writeInstrument (headerOnly, { .groups = {} });
    const auto cut = writeInstrument (folder / "cut.nse", {});
    juce::MemoryBlock bytes;
    ASSERT_TRUE (juce::File (cut).loadFileAsData (bytes));
    ASSERT_TRUE (juce::File (cut).replaceWithData (bytes.getData(), fs::file_size (headerOnly)));
    fs::remove (headerOnly);
}
} // namespace screentest
