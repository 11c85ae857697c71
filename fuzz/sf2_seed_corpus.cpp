// Writes the seed corpus of the sound font reader fuzzer into the folder given as argument:
// the importer tests' font, with and without modulators, global zones and stereo links.

#include "TestSoundFonts.h"

#include <filesystem>
#include <string>
#include <vector>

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
    return 0;
}
