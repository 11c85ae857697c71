// Instruments of more than 256 voices through the built programs, as a user meets them:
// imported with nsp-tool --voices, described by nsp-tool info, played by nsp-render.
#include "RenderToolFixtures.h"
#include "SfzLibrary.h"

#include <gtest/gtest.h>

using namespace sfztest;

namespace
{
class ManyVoices : public testing::Test, protected Library
{
};
} // namespace

// Counts above 256 once built 32 voices, while the import and info said otherwise: held
// notes of a preset with two mono voices a note stole most of them. 150 held notes of
// a left and a right region each on a library imported with 512 voices, streamed.
TEST_F (ManyVoices, ImportedWith512VoicesHolds300VoicesWithoutStealing)
{
    ASSERT_TRUE (sound ("Tone.wav", tone (4410)));
    text ("<global> sample=tone.wav loop_mode=loop_continuous loop_start=0 loop_end=4409\n"
          "<region> pan=-100\n"
          "<region> pan=100\n");
    std::filesystem::create_directories (outPath.parent_path());
    const auto home = folder.file ("");
    const auto imported = rendertest::runProgram (NSP_TOOL_EXECUTABLE, { "import-sfz", path ("Main.sfz").string(), "--voices", "512", outPath.string() }, home);
    ASSERT_EQ (imported.status, 0) << imported.output;

    const auto info = rendertest::runProgram (NSP_TOOL_EXECUTABLE, { "info", outPath.string() }, home);
    EXPECT_EQ (info.status, 0) << info.output;
    EXPECT_NE (info.output.find ("  voices 512, "), std::string::npos) << info.output;

    NMidiTrack track;   // 128 keys on channel 1, 22 on channel 2, held for a second
    for (int note = 0; note < 150; ++note)
        track.push_back ({ static_cast<uint32_t> (note), rendertest::noteBytes (static_cast<uint8_t> (0x90 + note / 128), note % 128, 100) });
    for (int note = 0; note < 150; ++note)
        track.push_back ({ 960, rendertest::noteBytes (static_cast<uint8_t> (0x80 + note / 128), note % 128, 0) });
    const auto song = folder.file ("held.mid");
    rendertest::writeBytes (song, midiFileBytes (0, 480, { track }));
    const auto rendered = rendertest::runProgram (NSP_RENDER_EXECUTABLE, { outPath.string(), song.string(), folder.file ("held.wav").string() }, home);
    EXPECT_EQ (rendered.status, 0) << rendered.output;
    EXPECT_NE (rendered.output.find (", 0 voices stolen"), std::string::npos) << rendered.output;
}
