// nsp-render --plugin given a named pipe where the instrument or its sample should be: the
// hosted plug-in's loader once waited on the pipe for ever, and the host with it when it
// closed the plug-in. Each run is bounded by timeout(1), the watchdog.
#include "NamedPipes.h"
#include "RenderToolFixtures.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

using namespace rendertest;

namespace
{
constexpr int stoppedByWatchdog = 124;

ProgramRun renderThroughPlugIn (const TempFolder& folder, const std::string& instrument)
{
    const auto song = folder.file ("song.mid").string();
    writeBytes (song, twoNoteSong());
    return runCommandLine ("HOME=" + quoted (folder.file ("").string()) + " timeout --kill-after=5 120 "
                           + commandLine (NSP_RENDER_EXECUTABLE, { "--plugin", NSP_VST3_BUNDLE, instrument, song, folder.file ("o.wav").string() })
                           + " 2>&1");
}

TEST (PluginUnreadableFiles, ANamedPipeAsSampleLeavesItOutAndTheRenderEnds)
{
    TempFolder folder;
    const auto instrument = writeToneInstrument (folder.file (""));
    ASSERT_FALSE (instrument.empty());
    ASSERT_TRUE (nsetest::makeNamedPipe (folder.file ("tone.wav")));

    const ProgramRun run = renderThroughPlugIn (folder, instrument);
    ASSERT_NE (run.status, stoppedByWatchdog) << "the plug-in's loader waited on the pipe\n" << run.output;
    EXPECT_EQ (run.status, 0) << run.output;
    const auto wave = readWave (folder.file ("o.wav"));
    ASSERT_TRUE (wave.has_value()) << run.output;
    EXPECT_EQ (firstFrameAbove (wave->samples[0], 1e-4f), -1L) << "its only sample is left out";
}

TEST (PluginUnreadableFiles, ANamedPipeAsInstrumentIsRefusedAtOnceSayingWhy)
{
    TempFolder folder;
    const auto pipe = folder.file ("pipe.nse").string();
    ASSERT_TRUE (nsetest::makeNamedPipe (pipe));

    const ProgramRun run = renderThroughPlugIn (folder, pipe);
    ASSERT_NE (run.status, stoppedByWatchdog) << "waited on the pipe\n" << run.output;
    EXPECT_EQ (run.status, 1) << run.output;
    EXPECT_NE (run.output.find ("cannot open the instrument " + pipe + ": not a regular file"), std::string::npos) << run.output;
}
} // namespace
