// Writes the seed corpus of the sound font reader fuzzer into the folder given as argument:
// the importer tests' font, with and without modulators, global zones and stereo links, and
// as SF3 fonts whose samples are Ogg Vorbis streams (one of them not Vorbis at all).

#include "TestSoundFonts.h"

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace
{
// The bytes of an Ogg Vorbis stream of a tone, written by libsndfile through a scratch file;
// empty when it cannot be written.
std::vector<uint8_t> vorbisTone (const std::filesystem::path& scratch, int frames, double period)
{
    std::vector<float> samples (static_cast<size_t> (frames));
    for (size_t f = 0; f < samples.size(); ++f)
        samples[f] = static_cast<float> (0.5 * std::sin (2.0 * std::numbers::pi * static_cast<double> (f) / period));
    SF_INFO info {};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open (scratch.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return {};
    const bool written = sf_writef_float (file, samples.data(), frames) == frames;
    sf_close (file);
    std::ifstream in (scratch, std::ios::binary);
    std::vector<uint8_t> bytes { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    std::filesystem::remove (scratch);
    return written ? bytes : std::vector<uint8_t> {};
}

// The font with the given samples stored as these streams instead of their points, its data
// left unpadded as SF3 writers leave it.
sf2test::Font compressed (sf2test::Font font, const std::vector<std::vector<uint8_t>>& streams)
{
    for (size_t i = 0; i < streams.size() && i < font.samples.size(); ++i)
    {
        font.samples[i].compressed = streams[i];
        font.samples[i].data.clear();
        font.samples[i].type |= sf2::compressedSample;
    }
    font.oddSampleData = true;
    return font;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories (folder);

    std::vector<sf2test::Font> fonts (4, sf2test::testFont());
    fonts[1].modulators = 3;
    fonts[2].instruments[0].zones.erase (fonts[2].instruments[0].zones.begin());
    fonts[2].presets[1].zones.erase (fonts[2].presets[1].zones.begin());
    fonts[3].samples[1].link = fonts[3].samples[2].link = 0;
    fonts[3].name.clear();
    for (size_t i = 0; i < fonts.size(); ++i)
        if (! riff::writeFile (folder / ("seed" + std::to_string (i) + ".sf2"), sf2test::build (fonts[i])))
            return 1;

    const auto scratch = folder / "vorbis.tmp";
    const auto mono = vorbisTone (scratch, 200, 40.0);
    const auto left = vorbisTone (scratch, 100, 25.0);
    const auto right = vorbisTone (scratch, 100, 50.0);
    if (mono.empty() || left.empty() || right.empty())
        return 1;
    const std::vector<sf2test::Font> sf3Fonts {
        compressed (sf2test::testFont(), { mono }),
        compressed (sf2test::testFont(), { mono, left, right }),
        compressed (sf2test::testFont(), { { 'O', 'g', 'g', 'S', 0, 2 } }),   // cannot be decoded
    };
    for (size_t i = 0; i < sf3Fonts.size(); ++i)
        if (! riff::writeFile (folder / ("seed" + std::to_string (i) + ".sf3"), sf2test::build (sf3Fonts[i])))
            return 1;
    return 0;
}
