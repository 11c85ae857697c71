// Writes the MIDI file fuzzer's seeds: the renderer tests' song, a format 0 file with every
// kind of message, system exclusive and text, and the same with SMPTE time.
#include "tools/render/NMidiFileWriter.h"

#include "RenderToolFixtures.h"

#include <filesystem>

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories (folder);

    const NMidiTrack everything { tempoEvent (0, 400000),
                                  metaEvent (0, 0x03, { 'S', 'e', 'e', 'd' }),
                                  { 0, { 0xF0, 0x03, 0x7E, 0x7F, 0xF7 } },
                                  { 0, { 0xC3, 5 } },
                                  { 10, { 0x93, 60, 100 } },
                                  { 20, { 0xA3, 60, 30 } },
                                  { 30, { 0xB3, 64, 127 } },
                                  { 40, { 0xD3, 50 } },
                                  { 50, { 0xE3, 0, 64 } },
                                  { 200, { 0x83, 60, 0 } },
                                  tempoEvent (300, 250000),
                                  { 400, { 0xB3, 64, 0 } } };
    auto smpte = midiFileBytes (0, 96, { everything });
    smpte[12] = 0xE7;   // 25 frames per second
    smpte[13] = 40;

    rendertest::writeBytes (folder / "two-notes.mid", rendertest::twoNoteSong());
    rendertest::writeBytes (folder / "everything.mid", midiFileBytes (0, 96, { everything }));
    rendertest::writeBytes (folder / "smpte.mid", smpte);
    return 0;
}
