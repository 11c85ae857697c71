// nsp-render --plugin: the built VST3 bundle, hosted, plays the written instrument at the
// note's frame and pitch once it has loaded it, the same as the engine rendered directly.
#include "RenderToolFixtures.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

using namespace rendertest;

namespace
{
constexpr float audible = 1e-4f;

TEST (PluginRender, playsTheInstrumentThroughTheHostedPlugInLikeTheEngine)
{
    TempFolder folder;
    const auto instrument = writeToneInstrument (folder.file (""));
    ASSERT_FALSE (instrument.empty());
    const auto song = folder.file ("song.mid").string();
    writeBytes (song, twoNoteSong());
    const auto hosted = folder.file ("hosted.wav").string(), direct = folder.file ("direct.wav").string();

    const ProgramRun run = runProgram (NSP_RENDER_EXECUTABLE, { "--plugin", NSP_VST3_BUNDLE, instrument, song, hosted, "--format", "float" },
                                folder.file (""));
    ASSERT_EQ (run.status, 0) << run.output;
    ASSERT_EQ (runProgram (NSP_RENDER_EXECUTABLE, { instrument, song, direct, "--format", "float" }, folder.file ("")).status, 0);

    const auto wave = readWave (hosted);
    ASSERT_TRUE (wave.has_value());
    ASSERT_EQ (wave->channels, 2);
    const auto& left = wave->samples[0];
    EXPECT_EQ (firstFrameAbove (left, audible), static_cast<long> (firstNoteFrame));
    EXPECT_NEAR (zeroCrossingFrequency (left, firstNoteFrame + 500, 4000, 44100.0), 440.0, 0.5);
    EXPECT_EQ (firstFrameAbove (left, audible, firstNoteOffFrame + 2000), static_cast<long> (secondNoteFrame));

    const auto reference = readWave (direct);
    ASSERT_TRUE (reference.has_value());
    ASSERT_EQ (reference->frames(), wave->frames());
    float largest = 0.0f;
    for (size_t f = 0; f < left.size(); ++f)
        largest = std::max (largest, std::abs (left[f] - reference->samples[0][f]));
    EXPECT_LT (largest, 1e-4f) << "the hosted plug-in renders what the engine renders";
}

// The plug-in rendering offline makes the stream fills itself: a bounce never underruns.
TEST (PluginRender, streamedInstrumentRendersOfflineLikeTheEngineWithoutUnderruns)
{
    TempFolder folder;
    const auto instrument = writeSweepInstrument (folder.file (""), true);
    ASSERT_FALSE (instrument.empty());
    const auto song = folder.file ("chords.mid").string();
    writeBytes (song, raisedChordSong());
    const auto hosted = folder.file ("hosted.wav").string(), direct = folder.file ("direct.wav").string();

    const ProgramRun run = runProgram (NSP_RENDER_EXECUTABLE, { "--plugin", NSP_VST3_BUNDLE, instrument, song, hosted, "--format", "float" },
                                       folder.file (""));
    ASSERT_EQ (run.status, 0) << run.output;
    const ProgramRun engineRun = runProgram (NSP_RENDER_EXECUTABLE, { instrument, song, direct, "--format", "float" }, folder.file (""));
    ASSERT_EQ (engineRun.status, 0) << engineRun.output;
    EXPECT_NE (engineRun.output.find (", 0 stream underruns"), std::string::npos) << engineRun.output;

    const auto wave = readWave (hosted), reference = readWave (direct);
    ASSERT_TRUE (wave.has_value());
    ASSERT_TRUE (reference.has_value());
    ASSERT_EQ (reference->frames(), wave->frames());
    EXPECT_GT (firstFrameAbove (reference->samples[0], 0.1f, 30000), 0L) << "the chord sounds to its end";
    for (size_t c = 0; c < 2; ++c)
    {
        float largest = 0.0f;
        for (size_t f = 0; f < wave->frames(); ++f)
            largest = std::max (largest, std::abs (wave->samples[c][f] - reference->samples[c][f]));
        EXPECT_LT (largest, 1e-4f) << "channel " << c << ": a silent half where the engine played the sound";
    }
}

TEST (PluginRender, refusesAFileThatIsNoInstrumentAtOnce)
{
    TempFolder folder;
    const auto text = folder.file ("text.nse").string(), song = folder.file ("song.mid").string();
    writeBytes (text, { 'h', 'i' });
    writeBytes (song, twoNoteSong());
    const ProgramRun run = runProgram (NSP_RENDER_EXECUTABLE, { "--plugin", NSP_VST3_BUNDLE, text, song, folder.file ("o.wav").string() },
                                folder.file (""));
    EXPECT_EQ (run.status, 1);
    EXPECT_NE (run.output.find ("not an instrument file"), std::string::npos) << run.output;
}
} // namespace
