// Writes the sound fonts the nsp-tool import-sf2 tests read into the folder given as
// argument: Test.sf2 (the importer tests' font) and CutOff.sf2 (the same, cut short).

#include "TestSoundFonts.h"

#include <filesystem>

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories (folder);
    const riff::Bytes font = sf2test::build (sf2test::testFont());
    const riff::Bytes cutOff (font.begin(), font.end() - 100);
    return riff::writeFile (folder / "Test.sf2", font) && riff::writeFile (folder / "CutOff.sf2", cutOff) ? 0 : 1;
}
