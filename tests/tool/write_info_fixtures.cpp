// Writes the instrument files the nsp-tool tests read into the folder given as argument:
// Piano.nse (external samples, one of them missing and named by two zones, one named in
// another letter case), Embedded.nse, Old.nse (version 199), NotAnInstrument.nse, and
// MostVoices.nse and TooManyVoices.nse (streamed, with the engine's most voices and more).

#include "instrument/NInstrumentWriter.h"

#include "InstrumentDocuments.h"

#include <filesystem>
#include <string>

using namespace nsetest;

namespace
{
NZoneDocument zone (std::string reference, int32_t keyLow, int32_t keyHigh, int32_t root, const std::filesystem::path& sound)
{
    NZoneDocument z = testZone (std::move (reference), keyLow, keyHigh, sound.string(), 100);
    z.settings.rootKey = root;
    z.settings.velocityLow = 1;
    z.settings.velocityHigh = 100;
    z.settings.loopStart = 20;
    z.settings.loopEnd = 80;
    return z;
}

NInstrumentDocument piano (bool embedded, const std::filesystem::path& folder)
{
    NInstrumentDocument d = testDocument (embedded);
    d.name = embedded ? "Embedded Piano" : "Test Piano";
    d.description = "Two groups";
    auto& s = d.settings;
    s = testSettings (! embedded);
    s.streamBufferFrames = s.requestedStreamBufferFrames = 1024;
    s.voiceCount = s.requestedVoiceCount = 8;
    s.interpolation = NInterpolationMode::mid;
    s.lfoShape = NLfoShape::square;
    s.lfoTarget = NLfoTarget::expression;
    s.lfoRate = 4.5f;
    s.velocityRangeLow = -40;
    s.instrumentColour = 0xff204060;

    const auto low = folder / "Samples" / "Low.wav";
    const auto high = folder / "Samples" / "High.wav";
    d.groups = { testGroup ("Sustain", 1), testGroup ("Release", 0) };
    d.groups[1].settings.selectMode = NSelectMode::manual;
    d.groups[1].settings.releaseTrigger = 1;
    d.groups[0].zones = { zone ("Samples\\Low.wav", 0, 59, 48, low), zone ("SAMPLES\\high.WAV", 60, 127, 72, high) };
    // Two zones name the missing sample, which the list of missing samples names once.
    const std::string releaseSample = embedded ? "Samples\\Low.wav" : "Samples\\Missing.wav";
    d.groups[1].zones = { zone (releaseSample, 0, 63, 60, low), zone (releaseSample, 64, 127, 60, low) };
    return d;
}

// The piano, streamed, asking for the given voices and stream buffer.
NInstrumentDocument polyphonic (int32_t voices, int32_t frames, bool sixteenBit, const std::filesystem::path& folder)
{
    NInstrumentDocument d = piano (false, folder);
    auto& s = d.settings;
    s.voiceCount = s.requestedVoiceCount = voices;
    s.streamBufferFrames = s.requestedStreamBufferFrames = frames;
    s.sixteenBitSamples = s.requestedSixteenBitSamples = sixteenBit ? 1 : 0;
    s.diskStreaming = s.requestedDiskStreaming = 1;
    return d;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories (folder / "Samples");
    if (! riff::writeFile (folder / "Samples" / "Low.wav", testWave (1, 100, 1))
        || ! riff::writeFile (folder / "Samples" / "High.wav", testWave (2, 100, 2)))
        return 1;

    NInstrumentDocument old = piano (false, folder);
    old.version = 199;
    const bool written = writeInstrumentFile ((folder / "Piano.nse").string(), piano (false, folder))
                      && writeInstrumentFile ((folder / "Embedded.nse").string(), piano (true, folder))
                      && writeInstrumentFile ((folder / "Old.nse").string(), old)
                      && riff::writeFile (folder / "NotAnInstrument.nse", testWave (1, 10, 3))
                      && writeInstrumentFile ((folder / "MostVoices.nse").string(), polyphonic (512, 4096, true, folder))
                      && writeInstrumentFile ((folder / "TooManyVoices.nse").string(), polyphonic (5000, 441000, false, folder));
    return written ? 0 : 1;
}
