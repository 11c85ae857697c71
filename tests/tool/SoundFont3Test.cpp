#include "NSoundFontImport.h"
#include "SfzLibrary.h"
#include "TestSoundFonts.h"

#include "instrument/NGroup.h"
#include "instrument/NZone.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <tuple>
#include <vector>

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
    ASSERT_FALSE (font.samples[0].compressed.empty());
    font.samples[0].data.clear();
    font.samples[0].loopStart = 1000;
    font.samples[0].loopEnd = 3000;
    font.samples[0].rate = 44100;
    font.samples[0].type |= sf2::compressedSample;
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
    EXPECT_EQ (std::tuple (zone.settings.loopMode, zone.settings.loopStart, zone.settings.loopEnd), std::tuple (NLoopMode::forwardLoop, 1005u, 2990u));

    const auto decoded = sfztest::readSamples<float> (zone.soundFile()->path());
    ASSERT_EQ (decoded.size(), source.size());
    double error = 0.0, power = 0.0;
    for (size_t i = 0; i < source.size(); ++i)
    {
        error += (decoded[i] - source[i]) * (decoded[i] - source[i]);
        power += source[i] * source[i];
    }
    EXPECT_LT (10.0 * std::log10 (error / power), -30.0);   // lossy, but the same sound
}

// Decoded samples are not measured against the font as it was read: their frames go after
// the uncompressed samples' data, which grows by them, and nothing of them stays compressed.
TEST (SoundFont3, DecodedSamplesLieInTheGrownSampleDataNotInTheDataAsRead)
{
    TempFolder folder;
    Font font = testFont();
    const std::vector<size_t> lengths { 3000, 1000, 1500 };
    for (size_t i = 0; i < lengths.size(); ++i)
    {
        font.samples[i].compressed = vorbis (folder, sfztest::tone (static_cast<int> (lengths[i]), 40.0 + 10.0 * static_cast<double> (i)));
        ASSERT_FALSE (font.samples[i].compressed.empty());
        font.samples[i].data.clear();
        font.samples[i].type |= sf2::compressedSample;
    }
    font.samples[0].loopStart = 100;
    font.samples[0].loopEnd = 2500;
    font.samples[2].compressed.resize (20);   // its headers cut off: it cannot be decoded
    std::string error;
    auto read = sf2::readSoundFont (build (font), error);
    ASSERT_TRUE (read) << error;
    const size_t dataAsRead = read->sampleData.size();
    const sf2::Sample cutOff = read->samples[2];

    EXPECT_TRUE (sf2::decodeSamples (*read, { 1, 0 }, error)) << error;
    EXPECT_FALSE (sf2::decodeSamples (*read, { 2 }, error));
    EXPECT_NE (error.find ("\"Right\""), std::string::npos) << error;

    // In the order asked, each after the last, with its loop moved along.
    const sf2::Sample& left = read->samples[1];
    const sf2::Sample& mono = read->samples[0];
    EXPECT_EQ (std::tuple (left.start, left.end), std::tuple (dataAsRead, dataAsRead + lengths[1]));
    EXPECT_EQ (std::tuple (mono.start, mono.end, mono.loopStart, mono.loopEnd),
               std::tuple (left.end, left.end + lengths[0], left.end + 100, left.end + 2500));
    EXPECT_EQ (read->sampleData.size(), mono.end);
    for (const sf2::Sample* decoded : { &left, &mono })
        EXPECT_EQ (decoded->sampleType & sf2::compressedSample, 0);
    // The one that failed is left as it was, inside the compressed data.
    const sf2::Sample& right = read->samples[2];
    EXPECT_EQ (std::tuple (right.start, right.end, right.sampleType), std::tuple (cutOff.start, cutOff.end, cutOff.sampleType));
    EXPECT_LE (right.end, read->compressedData.size());
}
