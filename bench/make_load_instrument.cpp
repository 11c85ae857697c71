// Writes an instrument of many zones for the load benchmark (bench/load.sh):
//   nsp_make_load_instrument OUT.nse ZONES GROUPS [FILES]
// The zones are spread evenly over the groups, in order. Zone i plays key i mod 128 at
// velocity (i / 128) mod 128 alone, so each zone fills one key and velocity cell, as the
// layers of a large sampled library do. Every zone plays one short WAV file, Tone.wav,
// written beside the instrument: the benchmark measures the reading of zones, not of sounds.
// With FILES, zone i plays Samples/tone-(i mod FILES).wav instead, named in upper case
// ("SAMPLES\TONE-7.WAV"), as a library written on Windows may name its files: each is
// found in its folder by ignoring letter case.

#include "InstrumentDocuments.h"

#include "instrument/NInstrumentWriter.h"

#include <charconv>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

namespace
{
bool parseCount (std::string_view text, int& value)
{
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value > 0;
}

std::string fileName (int file)
{
    return "tone-" + std::to_string (file) + ".wav";
}

std::string upperCase (std::string text)
{
    for (char& c : text)
        c = c >= 'a' && c <= 'z' ? static_cast<char> (c - 'a' + 'A') : c;
    return text;
}

NInstrumentDocument manyZones (int zones, int groups, int files)
{
    NInstrumentDocument document = nsetest::testDocument();
    document.name = std::to_string (zones) + " zones in " + std::to_string (groups) + " groups";
    for (int g = 0; g < groups; ++g)
        document.groups.push_back (nsetest::testGroup ("Group " + std::to_string (g + 1), g == 0 ? 1 : 0));

    constexpr int frames = 100;
    for (int i = 0; i < zones; ++i)
    {
        const std::string reference = files > 0 ? upperCase ("Samples\\" + fileName (i % files)) : "Tone.wav";
        auto zone = nsetest::testZone (reference, i % 128, i % 128, {}, frames);
        zone.settings.velocityLow = zone.settings.velocityHigh = (i / 128) % 128;
        // Group g holds the zones from g * zones / groups on, so every group gets its share.
        const auto group = static_cast<size_t> (static_cast<int64_t> (i) * groups / zones);
        document.groups[group].zones.push_back (zone);
    }
    return document;
}
} // namespace

int main (int argc, char** argv)
{
    int zones = 0;
    int groups = 0;
    int files = 0;
    if ((argc != 4 && argc != 5) || ! parseCount (argv[2], zones) || ! parseCount (argv[3], groups) || groups > zones
        || (argc == 5 && ! parseCount (argv[4], files)))
    {
        std::cerr << "usage: nsp_make_load_instrument OUT.nse ZONES GROUPS [FILES] (1 <= GROUPS <= ZONES, FILES >= 1)\n";
        return 2;
    }

    const std::filesystem::path instrument = std::filesystem::absolute (argv[1]);
    const std::filesystem::path samples = instrument.parent_path() / "Samples";
    std::filesystem::create_directories (files > 0 ? samples : instrument.parent_path());
    bool written = riff::writeFile (instrument.parent_path() / "Tone.wav", nsetest::testWave (1, 100, 1));
    for (int file = 0; file < files && written; ++file)
        written = riff::writeFile (samples / fileName (file), nsetest::testWave (1, 100, file));
    if (! written || ! writeInstrumentFile (instrument.string(), manyZones (zones, groups, files)))
    {
        std::cerr << "nsp_make_load_instrument: cannot write " << instrument.string() << "\n";
        return 1;
    }
    return 0;
}
