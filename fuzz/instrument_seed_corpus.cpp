// Writes the seed corpus of the instrument reader fuzzer into the folder given as
// argument: instruments made by the instrument file writer with external and embedded
// samples of both sample types, shared and missing samples, the stored items all filled.

#include "InstrumentFuzzSounds.h"

#include "instrument/NInstrumentWriter.h"

#include "InstrumentDocuments.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace nsetest;

namespace
{
NZoneDocument zone (const std::string& reference, const std::filesystem::path& sounds, const char* sound, int32_t key,
                    uint64_t start, uint64_t loopStart, uint64_t loopEnd)
{
    NZoneDocument z = testZone (reference, key, key + 11, (sounds / sound).string());
    z.settings.sampleStart = start;
    z.settings.sampleEnd = 1000;   // fitted to the sound by the reader
    z.settings.loopStart = loopStart;
    z.settings.loopEnd = loopEnd;
    return z;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::filesystem::path folder = argv[1];
    const std::filesystem::path sounds = folder.string() + ".sounds";
    std::filesystem::create_directories (folder);
    if (! instrumentfuzz::writeSounds (sounds))
        return 1;

    std::vector<NInstrumentDocument> seeds;
    seeds.push_back (bareDocument());   // nothing but the fixed items

    for (const bool embedded : { false, true })
        for (const bool sixteenBit : { true, false })
            for (const bool streaming : { false, true })
            {
                NInstrumentDocument d = testDocument (embedded);
                d.settings = testSettings (sixteenBit, streaming);
                d.panelImage = { 0x89, 'P', 'N', 'G' };
                d.strings = { "x", "" };
                d.groups = { testGroup ("One", 1), testGroup ("Two", 0), testGroup ("Empty", 0) };
                d.groups[0].zones = { zone ("a.wav", sounds, "a.wav", 36, 0, 5, 30),
                                      zone ("Samples\\b.wav", sounds, "Samples/b.wav", 48, 3, 2, 20),
                                      zone ("SAMPLES/B.WAV", sounds, "Samples/b.wav", 60, 0, 0, 0) };
                d.groups[1].zones = { zone ("a.wav", sounds, "a.wav", 72, 50, 60, 70),
                                      zone ("Samples\\c24.wav", sounds, "Samples/c24.wav", 84, 0, 1, 2),
                                      zone ("missing.wav", sounds, "a.wav", 96, 0, 0, 1) };
                seeds.push_back (d);
            }

    for (size_t i = 0; i < seeds.size(); ++i)
        if (! writeInstrumentFile ((folder / ("seed" + std::to_string (i) + ".nse")).string(), seeds[i]))
            return 1;
    std::filesystem::remove_all (sounds);
    return 0;
}
