// nsp-render --plugin: the built VST3 bundle, hosted, plays the written instrument at the
// note's frame and pitch once it has loaded it, the same as the engine rendered directly.
#include "RenderToolFixtures.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

using namespace rendertest;

namespace
{
constexpr float audible = 1e-4f;

// The largest difference between the same channel of two renders of equal length.
float largestDifference (const Wave& a, const Wave& b, size_t channel)
{
    float largest = 0.0f;
    for (size_t f = 0; f < a.frames(); ++f)
        largest = std::max (largest, std::abs (a.samples[channel][f] - b.samples[channel][f]));
    return largest;
}

// The two-note song rendered with instrument through the hosted plug-in and through the
// engine directly, as float WAV files in folder.
struct TwoRenders
{
    ProgramRun hostedRun, directRun;
    std::optional<Wave> hosted, direct;
};

TwoRenders renderTwoNotesBothWays (const TempFolder& folder, const std::string& instrument)
{
    const auto song = folder.file ("song.mid").string();
    writeBytes (song, twoNoteSong());
    const auto hosted = folder.file ("hosted.wav").string(), direct = folder.file ("direct.wav").string();
    TwoRenders renders;
    renders.hostedRun = runProgram (NSP_RENDER_EXECUTABLE, { "--plugin", NSP_VST3_BUNDLE, instrument, song, hosted, "--format", "float" },
                                    folder.file (""));
    renders.directRun = runProgram (NSP_RENDER_EXECUTABLE, { instrument, song, direct, "--format", "float" }, folder.file (""));
    renders.hosted = readWave (hosted);
    renders.direct = readWave (direct);
    return renders;
}

TEST (PluginRender, PlaysTheInstrumentThroughTheHostedPlugInLikeTheEngine)
{
    TempFolder folder;
    const auto instrument = writeToneInstrument (folder.file (""));
    ASSERT_FALSE (instrument.empty());
    const TwoRenders renders = renderTwoNotesBothWays (folder, instrument);
    ASSERT_EQ (renders.hostedRun.status, 0) << renders.hostedRun.output;
    ASSERT_EQ (renders.directRun.status, 0) << renders.directRun.output;

    const auto& wave = renders.hosted;
    ASSERT_TRUE (wave.has_value());
    ASSERT_EQ (wave->channels, 2);
    const auto& left = wave->samples[0];
    EXPECT_EQ (firstFrameAbove (left, audible), static_cast<long> (firstNoteFrame));
    EXPECT_NEAR (zeroCrossingFrequency (left, firstNoteFrame + 500, 4000, 44100.0), 440.0, 0.5);
    EXPECT_EQ (firstFrameAbove (left, audible, firstNoteOffFrame + 2000), static_cast<long> (secondNoteFrame));

    const auto& reference = renders.direct;
    ASSERT_TRUE (reference.has_value());
    ASSERT_EQ (reference->frames(), wave->frames());
    EXPECT_LT (largestDifference (*wave, *reference, 0), 1e-4f) << "the hosted plug-in renders what the engine renders";
}

// The plug-in rendering offline makes the stream fills itself: a bounce never underruns.
TEST (PluginRender, StreamedInstrumentRendersOfflineLikeTheEngineWithoutUnderruns)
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
        EXPECT_LT (largestDifference (*wave, *reference, c), 1e-4f) << "channel " << c << ": a silent half where the engine played the sound";
}

TEST (PluginRender, RefusesAFileThatIsNoInstrumentAtOnce)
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
// Regression: the plug-in refused the instrument without a word, and the render waited out
// the whole load timeout before it failed. (Bounded by the test's own timeout.)
TEST (PluginRender, AnInstrumentThePlugInRefusesEndsTheRenderAtOnceWithTheReason)
{
    TempFolder folder;
    const auto cut = writeToneInstrument (folder.file (""));
    ASSERT_FALSE (cut.empty());
    // The header still reads, so only the plug-in's own read finds the fault.
    std::filesystem::resize_file (cut, std::filesystem::file_size (cut) - 16);
    const auto missing = folder.file ("\xFF\xFE/gone.nse").string();
    const auto song = folder.file ("song.mid").string(), output = folder.file ("o.wav").string();
    writeBytes (song, twoNoteSong());

    struct Case { const char* label; std::string instrument; std::string message; };
    const Case cases[] {
        { "damaged", cut, "the plug-in cannot load the instrument " + cut + ": damaged" },
        { "missing", missing, "cannot open the instrument " + missing + ": no such file or directory" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const ProgramRun run = runProgram (NSP_RENDER_EXECUTABLE, { "--plugin", NSP_VST3_BUNDLE, c.instrument, song, output }, folder.file (""));
        EXPECT_EQ (run.status, 1) << run.output;
        EXPECT_NE (run.output.find (c.message), std::string::npos) << run.output;
        EXPECT_FALSE (std::filesystem::exists (output));
    }
}

// Regression: the path reached the plug-in as UTF-8 text, its other bytes replaced, so the
// plug-in looked for a file that is not there.
TEST (PluginRender, AnInstrumentInAFolderWhoseNameIsNoUtf8RendersThroughThePlugInLikeTheEngine)
{
    TempFolder folder;
    const auto library = folder.file ("\xFF\xFE");
    std::filesystem::create_directories (library);
    const auto instrument = writeToneInstrument (library);
    ASSERT_FALSE (instrument.empty());
    const TwoRenders renders = renderTwoNotesBothWays (folder, instrument);
    ASSERT_EQ (renders.hostedRun.status, 0) << renders.hostedRun.output;
    ASSERT_EQ (renders.directRun.status, 0) << renders.directRun.output;

    const auto &wave = renders.hosted, &reference = renders.direct;
    ASSERT_TRUE (wave.has_value());
    ASSERT_TRUE (reference.has_value());
    ASSERT_EQ (wave->frames(), reference->frames());
    EXPECT_EQ (firstFrameAbove (wave->samples[0], audible), static_cast<long> (firstNoteFrame)) << "the instrument plays";
    for (size_t c = 0; c < 2; ++c)
        EXPECT_LT (largestDifference (*wave, *reference, c), 1e-4f) << "channel " << c;
}
} // namespace
