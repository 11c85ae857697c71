/*
 * Takes one Ogg Vorbis sample through the whole import: a tone is encoded, put into a sound font,
 * imported and read back as an instrument. The loop and the decoded sound are then compared with
 * what went in.
 */
#include "NSoundFontImport.h"
#include "SfzLibrary.h"
#include "TestSoundFonts.h"

#include "instrument/NGroup.h"
#include "instrument/NZone.h"

#include <gtest/gtest.h>

#include <iterator>

using namespace sf2test;

namespace
{
// The bytes of an Ogg Vorbis file of samples.
std::vector<uint8_t> vorbis (const TempFolder& folder, const std::vector<float>& samples)
{
    // The encoder writes to a path, so the bytes go through a file in the test's folder; an empty
    // result means it could not be written.
    const auto path = folder.file ("sample.ogg");
    if (! sfztest::writeSound (path, samples, SF_FORMAT_OGG | SF_FORMAT_VORBIS))
        return {};
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}
} // namespace

TEST (SoundFont3, OggVorbisSamplesAreDecodedWithTheirLoopAndTheirSoundFromUnpaddedData)
{
    TempFolder folder;
    const auto source = sfztest::tone (6000, 100.0, 0.5);
    Font font = testFont();
    font.samples[0].compressed = vorbis (folder, source);
    // build stores the compressed bytes only when there are some, and would otherwise write plain
    // points.
    ASSERT_FALSE (font.samples[0].compressed.empty());
    font.samples[0].data.clear();
    font.samples[0].loopStart = 1000;
    font.samples[0].loopEnd = 3000;
    font.samples[0].rate = 44100;
    font.samples[0].type |= sf2::compressedSample;
    // Leaves the sample chunk at an odd size with no pad byte, so the next list starts at an odd
    // offset.
    font.oddSampleData = true;
    ASSERT_TRUE (riff::writeFile (folder.file ("Test.sf3"), build (font)));

    sf2::ImportOptions options;
    options.streaming = false;
    const auto result = sf2::importSoundFont (folder.file ("Test.sf3").string(), folder.file ("Test.nse").string(), options);
    ASSERT_TRUE (result.written) << result.error;
    NInstrument instrument;
    ASSERT_TRUE (instrument.readInstrumentFile (folder.file ("Test.nse").string()));
    // The first zone of the default preset plays the mono sample with the loop moved in by 5 and 10 points.
    const NZone& zone = *instrument.groupAt (0)->zoneAt (0);
    EXPECT_EQ (std::tuple (zone.settings.loopMode, zone.settings.loopStart, zone.settings.loopEnd), std::tuple (2, 1005u, 2990u));

    const auto decoded = sfztest::readSamples<float> (zone.soundFile()->path());
    // Equal lengths keep the loop points valid and the indexing below in range.
    ASSERT_EQ (decoded.size(), source.size());
    double error = 0.0, power = 0.0;
    for (size_t i = 0; i < source.size(); ++i)
    {
        error += (decoded[i] - source[i]) * (decoded[i] - source[i]);
        power += source[i] * source[i];
    }
    // At -30 dB the error has a thousandth of the tone's power; a shift of one frame in 100 would
    // already give about -24 dB.
    EXPECT_LT (10.0 * std::log10 (error / power), -30.0);   // lossy, but the same sound
}
