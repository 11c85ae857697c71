#pragma once

// The importer's tests write a font built in the test, import it and read the instrument
// back with the instrument file reader.

#include "NSoundFontImport.h"
#include "TempFolder.h"
#include "TestSoundFonts.h"

#include "engine/NInstrument.h"
#include "instrument/NGroup.h"
#include "instrument/NZone.h"

#include <gtest/gtest.h>

namespace sf2test
{
// A font of one preset (0:0) whose one instrument zone, with generators (sampleID added),
// plays a mono sample of frames frames at 44100 Hz, root key 60.
inline Font singleZoneFont (std::vector<Gen> generators, int frames = 4410)
{
    Font font;
    font.samples = { { "Tone", ramp (frames, -8000, 3), 0, static_cast<uint32_t> (frames), 44100, 60, 0, 0, sf2::monoSample, {} } };
    generators.push_back (gen (sf2::sampleID, 0));
    font.instruments = { { "Tone", { generators } } };
    font.presets = { { "Tone", 0, 0, { { gen (sf2::instrument, 0) } }, {} } };
    return font;
}

class SoundFontImport : public testing::Test
{
protected:
    // Writes spec as Test.sf2, imports it as Test.nse and reads that back with the
    // instrument file reader, samples in memory.
    sf2::ImportResult import (const Font& spec, std::optional<std::pair<int, int>> preset = std::nullopt)
    {
        EXPECT_TRUE (riff::writeFile (fontPath, build (spec)));
        sf2::ImportOptions options;
        options.preset = preset;
        options.streaming = false;
        options.voiceCount = 6;
        auto result = sf2::importSoundFont (fontPath.string(), instrumentPath.string(), options);
        if (result.written)
            EXPECT_TRUE (instrument.readInstrumentFile (instrumentPath.string()));
        return result;
    }

    const NZoneSettings& zone (int group, int index) const { return instrument.groupAt (group)->zoneAt (index)->settings; }

    TempFolder folder;
    const std::filesystem::path fontPath = folder.file ("Test.sf2");
    const std::filesystem::path instrumentPath = folder.file ("Test.nse");
    NInstrument instrument;
};
} // namespace sf2test
