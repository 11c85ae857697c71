// Writes one instrument of the DAW tests, with its samples, into an instruments folder:
//   write_daw_instrument FOLDER CASE [NAME]
// as FOLDER/NAME.nse (NAME defaults to CASE). CASE is one of good, missing-samples,
// empty-layout, layout-not-xml, damaged-picture, cut-off, each an instrument a user's
// library could hand the plug-in, or low-keys-only, which sounds below key 12 only. Every
// playable one sounds on output pair 1 from its first group.

#include "instrument/NInstrumentWriter.h"

#include "InstrumentDocuments.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

using namespace nsetest;
namespace fs = std::filesystem;

namespace
{
constexpr int toneFrames = 2000;

NZoneDocument toneZone (std::string reference, int32_t keyLow, int32_t keyHigh)
{
    NZoneDocument zone = testZone (std::move (reference), keyLow, keyHigh, {}, toneFrames);
    zone.settings.rootKey = 60;
    return zone;
}

NInstrumentDocument playable()
{
    NInstrumentDocument document = testDocument();
    document.name = "DAW Test";
    document.vendor = "Test Vendor";
    NGroupDocument group = testGroup ("Group 1", 1);
    group.settings.selectMode = NSelectMode::manual;   // the engine never switches it: it stays active
    group.settings.outputPair = 0;
    group.zones.push_back (toneZone ("tone.wav", 0, 127));
    document.groups.push_back (group);
    return document;
}

// The bytes of a picture file that starts like a PNG and is not one.
std::vector<uint8_t> damagedPicture()
{
    std::vector<uint8_t> bytes { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    for (int i = 0; i < 200; ++i)
        bytes.push_back (static_cast<uint8_t> ((i * 37 + 11) & 0xff));
    return bytes;
}

// The length of the file's head: magic, version, samples-embedded flag, name and vendor
// with their terminating zeros. A file cut there passes the reader's magic and version
// check and ends where the instrument's settings should start.
uintmax_t headLength (const NInstrumentDocument& document)
{
    return 4 + 4 + 1 + document.name.size() + 1 + document.vendor.size() + 1;
}

bool write (const fs::path& folder, const std::string& name, const std::string& fileName)
{
    NInstrumentDocument document = playable();
    const fs::path file = folder / (fileName + ".nse");

    if (name == "missing-samples")
    {
        // Keys 62 and up name a sample the copied library left behind.
        document.groups[0].zones = { toneZone ("tone.wav", 0, 61), toneZone ("missing.wav", 62, 127) };
    }
    else if (name == "empty-layout")
        document.layoutXml.clear();
    else if (name == "layout-not-xml")
        document.layoutXml = "<player><knob";
    else if (name == "damaged-picture")
        document.panelImage = damagedPicture();
    else if (name == "low-keys-only")
        document.groups[0].zones = { toneZone ("tone.wav", 0, 11) };
    else if (name != "good" && name != "cut-off")
        return false;

    if (! riff::writeFile (folder / "tone.wav", testWave (1, toneFrames, 1)))
        return false;
    if (! writeInstrumentFile (file.string(), document))
        return false;
    if (name == "cut-off")
    {
        std::error_code error;
        fs::resize_file (file, headLength (document), error);
        return ! error;
    }
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3 && argc != 4)
    {
        std::fprintf (stderr, "usage: write_daw_instrument FOLDER CASE [NAME]\n");
        return 2;
    }
    const fs::path folder = argv[1];
    std::error_code error;
    fs::create_directories (folder, error);
    if (error || ! write (folder, argv[2], argc == 4 ? argv[3] : argv[2]))
    {
        std::fprintf (stderr, "write_daw_instrument: cannot write '%s' into %s\n", argv[2], argv[1]);
        return 1;
    }
    return 0;
}
