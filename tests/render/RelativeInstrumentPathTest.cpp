// An instrument named by a path relative to the working folder finds the samples its
// references step up to: nsp-render nse/a.nse, run from the library's folder, used to find
// none of its "../" samples, and play silence, though nsp-tool info found them all.
#include "RenderToolFixtures.h"
#include "TempFolder.h"

#include "NamedCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

using namespace rendertest;

namespace
{
namespace fs = std::filesystem;

// A library folder: nse/a.nse, whose zones play samples/low.wav (keys up to 75, the first
// note of twoNoteSong) and samples/high.wav (the second), referenced with "/" and with "\".
fs::path writeLibrary (const fs::path& library)
{
    fs::create_directories (library / "nse");
    fs::create_directories (library / "samples");
    std::vector<float> tone (4400);
    for (size_t f = 0; f < tone.size(); ++f)
        tone[f] = 0.8f * static_cast<float> (std::cos (2.0 * std::numbers::pi * static_cast<double> (f) / 100.0));
    if (! writeMonoWave (library / "samples" / "low.wav", tone) || ! writeMonoWave (library / "samples" / "high.wav", tone))
        return {};

    NInstrumentDocument document = nsetest::testDocument();
    auto group = nsetest::testGroup ("Tone", 1);
    auto low = nsetest::testZone ("../samples/low.wav", 0, 75, {}, 4400);
    auto high = nsetest::testZone ("..\\samples\\high.wav", 76, 127, {}, 4400);
    for (auto* zone : { &low, &high })
    {
        zone->settings.rootKey = toneRootKey;
        zone->settings.releaseTime = 5.0f;
    }
    group.zones = { low, high };
    document.groups = { group };
    const fs::path instrument = library / "nse" / "a.nse";
    return writeInstrumentFile (instrument.string(), document) ? instrument : fs::path();
}

struct RelativePathCase
{
    std::string name;
    const char* workingFolder;   // within the library
    const char* instrument;      // as given on the command line
};

class RelativeInstrumentPath : public ::testing::TestWithParam<RelativePathCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (folder.valid());
        ASSERT_FALSE (writeLibrary (library).empty());
        writeBytes (song, twoNoteSong());
    }

    // The program run in the case's working folder with the command, the instrument as the
    // case names it and the other arguments.
    ProgramRun runThere (const std::string& program, std::vector<std::string> command, const std::vector<std::string>& rest)
    {
        std::vector<std::string> arguments = std::move (command);
        arguments.push_back (GetParam().instrument);
        arguments.insert (arguments.end(), rest.begin(), rest.end());
        const fs::path there = library / GetParam().workingFolder;
        return runCommandLine ("cd " + quoted (there.string()) + " && " + commandLine (program, arguments) + " 2>&1");
    }

    TempFolder folder;
    fs::path library = folder.file ("library");
    std::string song = folder.file ("song.mid").string();
};

TEST_P (RelativeInstrumentPath, NspRenderPlaysEveryZone)
{
    const std::string out = folder.file ("out.wav").string();
    const ProgramRun run = runThere (NSP_RENDER_EXECUTABLE, {}, { song, out, "--format", "float" });
    ASSERT_EQ (run.status, 0) << run.output;
    EXPECT_EQ (run.output.find ("sample not found"), std::string::npos) << run.output;

    const auto wave = readWave (out);
    ASSERT_TRUE (wave.has_value());
    const auto& left = wave->samples[0];
    EXPECT_EQ (firstFrameAbove (left, 0.1f), static_cast<long> (firstNoteFrame)) << "the first note, of low.wav";
    EXPECT_EQ (firstFrameAbove (left, 0.1f, firstNoteOffFrame + 2000), static_cast<long> (secondNoteFrame))
        << "the second note, of high.wav";
}

TEST_P (RelativeInstrumentPath, NspToolInfoFindsTheSameSamples)
{
    const ProgramRun run = runThere (NSP_TOOL_EXECUTABLE, { "info" }, {});
    ASSERT_EQ (run.status, 0) << run.output;
    const std::string samples = fs::weakly_canonical (library / "samples").string();
    for (const char* line : { "\"../samples/low.wav\" -> ", "\"..\\samples\\high.wav\" -> ", "Missing samples: 0" })
        EXPECT_NE (run.output.find (line), std::string::npos) << line << "\n" << run.output;
    EXPECT_NE (run.output.find (samples + "/low.wav, loaded"), std::string::npos) << run.output;
    EXPECT_NE (run.output.find (samples + "/high.wav, loaded"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P (WorkingFolders, RelativeInstrumentPath, ::testing::Values (
    RelativePathCase { "subfolderOfTheWorkingFolder", "", "nse/a.nse" },
    RelativePathCase { "startingWithDot", "", "./nse/a.nse" },
    RelativePathCase { "besideTheWorkingFolder", "samples", "../nse/a.nse" },
    RelativePathCase { "inTheWorkingFolder", "nse", "a.nse" }),
    CaseName());
} // namespace
