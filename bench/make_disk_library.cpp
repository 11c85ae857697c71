// Writes the large streamed library of the disk benchmark (bench/disk.sh):
//   nsp_make_disk_library OUT.nse KEYS LAYERS ROBINS SECONDS [VOICES [BUFFER]]
// KEYS keys from 21 up, LAYERS velocity layers over 1..127 and ROBINS round robins of
// each, one stereo 24-bit 48 kHz WAV of SECONDS seconds per zone in Samples/ beside the
// instrument, every file its own data so that no two zones share cached pages. The
// instrument streams with an imported instrument's settings (VOICES voices, default 512;
// its stream buffer, or BUFFER frames); one group picks the round robins in turn. A
// sample already there with the size it would be written with is kept, so that other
// instruments over the same samples are written in seconds.

#include "InstrumentDocuments.h"

#include "instrument/NInstrumentWriter.h"
#include "tools/import/NImportCommon.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <string>
#include <string_view>

namespace
{
constexpr uint32_t sampleRate = 48000;
constexpr int firstKey = 21;

bool parseCount (std::string_view text, int& value)
{
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value > 0;
}

// A decaying tone at the key's pitch with a little of the file's own noise, so that the
// file's pages differ from every other file's.
riff::Bytes toneWave (int key, int seed, int frames)
{
    riff::Bytes samples;
    samples.reserve (static_cast<size_t> (frames) * 6);
    const double step = 440.0 * std::pow (2.0, (key - 69) / 12.0) * 2.0 * std::numbers::pi / sampleRate;
    uint32_t noise = static_cast<uint32_t> (seed) * 2654435761u + 1;
    for (int f = 0; f < frames; ++f)
    {
        const double envelope = std::exp (-f / (4.0 * sampleRate));
        for (int channel = 0; channel < 2; ++channel)
        {
            noise = noise * 1664525u + 1013904223u;
            const double dither = static_cast<double> (noise >> 8) / (1 << 24) - 0.5;
            const double value = 0.5 * envelope * std::sin (step * f + channel) + 0.001 * dither;
            riff::appendLE (samples, static_cast<uint32_t> (static_cast<int32_t> (value * 8388607.0)) & 0xffffff, 3);
        }
    }
    return riff::wave (2, 24, std::move (samples), sampleRate);
}

// The bytes of toneWave's file: the RIFF, "fmt " and "data" headers and the frames.
uintmax_t waveBytes (int frames)
{
    return 44 + static_cast<uintmax_t> (frames) * 6;
}
} // namespace

int main (int argc, char** argv)
{
    int keys = 0, layers = 0, robins = 0, seconds = 0, voices = 512, buffer = 0;
    if (argc < 6 || argc > 8 || ! parseCount (argv[2], keys) || ! parseCount (argv[3], layers) || ! parseCount (argv[4], robins)
        || ! parseCount (argv[5], seconds) || (argc >= 7 && ! parseCount (argv[6], voices)) || (argc == 8 && ! parseCount (argv[7], buffer))
        || keys > 128 - firstKey || layers > 127)
    {
        std::cerr << "usage: nsp_make_disk_library OUT.nse KEYS LAYERS ROBINS SECONDS [VOICES [BUFFER]] (KEYS <= 107, LAYERS <= 127)\n";
        return 2;
    }

    const std::filesystem::path instrument = std::filesystem::absolute (argv[1]);
    const std::filesystem::path samples = instrument.parent_path() / "Samples";
    std::filesystem::create_directories (samples);

    importer::InstrumentOptions options;
    options.voiceCount = voices;
    NInstrumentDocument document = importer::emptyInstrumentDocument (options);
    document.name = "Disk benchmark library";
    if (buffer > 0)
        document.settings.streamBufferFrames = document.settings.requestedStreamBufferFrames = buffer;
    document.groups.push_back (nsetest::testGroup ("Keys", 1));
    document.groups[0].settings.layerMode = NLayerMode::roundRobin;

    const int frames = seconds * static_cast<int> (sampleRate);
    int file = 0;
    for (int key = firstKey; key < firstKey + keys; ++key)
        for (int layer = 0; layer < layers; ++layer)
            for (int robin = 0; robin < robins; ++robin, ++file)
            {
                const std::string name = "k" + std::to_string (key) + "-v" + std::to_string (layer) + "-r" + std::to_string (robin) + ".wav";
                std::error_code unknown;
                const bool kept = std::filesystem::file_size (samples / name, unknown) == waveBytes (frames);
                if (! kept && ! riff::writeFile (samples / name, toneWave (key, file, frames)))
                {
                    std::cerr << "nsp_make_disk_library: cannot write " << (samples / name).string() << "\n";
                    return 1;
                }
                auto zone = nsetest::testZone ("Samples\\" + name, key, key, {}, static_cast<uint64_t> (frames));
                zone.settings.velocityLow = 1 + layer * 127 / layers;
                zone.settings.velocityHigh = (layer + 1) * 127 / layers;
                zone.settings.loopMode = NLoopMode::noLoop;
                document.groups[0].zones.push_back (zone);
            }
    if (! writeInstrumentFile (instrument.string(), document))
    {
        std::cerr << "nsp_make_disk_library: cannot write " << instrument.string() << "\n";
        return 1;
    }
    return 0;
}
