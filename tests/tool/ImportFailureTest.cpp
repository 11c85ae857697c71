// nsp-tool import-sf2 and import-sfz either write the whole instrument or fail with the
// reason and leave the folder they write into as it was; fonts the player could not play are
// refused.
#include "RenderToolFixtures.h"
#include "SfzLibrary.h"
#include "SoundFontImportFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace
{
namespace fs = std::filesystem;
using rendertest::ProgramRun;
using testing::HasSubstr;

std::string readText (const fs::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return std::string (std::istreambuf_iterator<char> (in), {});
}

// Every file and folder below folder, hidden ones included, with each file's size and a
// hash of its bytes (short enough to show when they differ).
std::map<std::string, std::string> contentsOf (const fs::path& folder)
{
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator (folder))
    {
        const std::string bytes = entry.is_directory() ? std::string() : readText (entry.path());
        contents[entry.path().lexically_relative (folder).string()] =
            entry.is_directory() ? "(folder)" : std::to_string (bytes.size()) + " bytes, hash " + std::to_string (std::hash<std::string> {} (bytes));
    }
    return contents;
}

ProgramRun tool (const std::vector<std::string>& arguments, const fs::path& home)
{
    return rendertest::runProgram (NSP_TOOL_EXECUTABLE, arguments, home);
}

// nsp-tool whose files may grow to limit bytes only: its writes beyond fail as on a full disk.
ProgramRun toolOnAFillingDisk (const std::vector<std::string>& arguments, int limit)
{
    return rendertest::runCommandLine ("trap '' XFSZ; exec prlimit --fsize=" + std::to_string (limit) + " "
                                       + rendertest::commandLine (NSP_TOOL_EXECUTABLE, arguments) + " 2>&1");
}

// Samples of smallFrames fit under either limit, an instrument file under the larger one
// only, and a sample of bigFrames under neither.
constexpr int largerLimit = 4096, smallerLimit = 1024;
constexpr int smallFrames = 100, bigFrames = 8000;

// A font of one preset whose two zones play a small sample, then one too big for the limit.
sf2test::Font smallThenBigFont()
{
    sf2test::Font font = sf2test::singleZoneFont ({ sf2test::range (sf2::keyRange, 0, 59) }, smallFrames);
    font.samples[0].name = "Small";
    font.samples.push_back ({ "Big", sf2test::ramp (bigFrames, -8000, 2), 0, 0, 44100, 60, 0, 0, sf2::monoSample, {} });
    font.instruments[0].zones.push_back ({ sf2test::range (sf2::keyRange, 60, 127), sf2test::gen (sf2::sampleID, 1) });
    return font;
}

class ImportFailure : public testing::Test
{
protected:
    // The arguments of an import of a library made for it into Library/Piano.nse: a font
    // (sf2), or an SFZ library of FLAC samples, which are converted (sfz); small samples
    // only, or a small one then a big one.
    std::vector<std::string> importArguments (bool sfz, bool bigSample) const
    {
        if (! sfz)
        {
            sf2test::Font font = smallThenBigFont();
            if (! bigSample)
                font.samples[1].data.resize (smallFrames);
            EXPECT_TRUE (riff::writeFile (source / "Font.sf2", sf2test::build (font)));
            return { "import-sf2", (source / "Font.sf2").string(), outPath.string() };
        }
        const auto flac = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        EXPECT_TRUE (sfztest::writeSound (source / "small.flac", sfztest::tone (smallFrames), flac));
        EXPECT_TRUE (sfztest::writeSound (source / "big.flac", sfztest::tone (bigSample ? bigFrames : smallFrames), flac));
        std::ofstream (source / "Main.sfz") << "<region> sample=small.flac hikey=59\n<region> sample=big.flac lokey=60\n";
        return { "import-sfz", (source / "Main.sfz").string(), outPath.string() };
    }

    TempFolder folder;
    const fs::path source = folder.file ("Source");
    const fs::path library = folder.file ("Library");
    const fs::path outPath = library / "Piano.nse";
    const fs::path samples = library / "Piano Samples";

    void SetUp() override
    {
        fs::create_directories (source);
        fs::create_directories (library);
    }
};

// A failed import left the samples written so far; import-sfz on a filling disk noted the
// failed conversions and succeeded with regions missing.
TEST_F (ImportFailure, AnImportThatFillsTheDiskFailsWithTheReasonAndLeavesTheLibraryAsItWas)
{
    struct Case
    {
        const char* name;
        bool sfz;
        bool formerImport;      // the library holds an earlier import of the same name
        bool bigSample;         // false: the samples fit and the instrument file is what fails
        int limit;              // the largest file it may write, in bytes
        const char* failing;    // the file the import cannot write, below the library
    };
    const Case cases[] {
        { "font into an empty folder", false, false, true, largerLimit, "Piano Samples/1 Big.wav" },
        { "font over an earlier import", false, true, true, largerLimit, "Piano Samples/1 Big.wav" },
        { "font whose instrument file fails", false, true, false, smallerLimit, "Piano.nse" },
        { "SFZ into an empty folder", true, false, true, largerLimit, "Piano Samples/big.wav" },
        { "SFZ over an earlier import", true, true, true, largerLimit, "Piano Samples/big.wav" },
        { "SFZ whose instrument file fails", true, true, false, smallerLimit, "Piano.nse" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        fs::remove_all (library);
        fs::create_directories (library);
        std::ofstream (library / "Read me.txt") << "the library's own file";
        if (c.formerImport)
        {
            // Among them a sample of the name the import writes.
            fs::create_directories (samples);
            std::ofstream (outPath) << "the earlier instrument";
            std::ofstream (samples / (c.sfz ? "big.wav" : "1 Big.wav")) << "the earlier sample";
        }
        const auto arguments = importArguments (c.sfz, c.bigSample);
        const auto before = contentsOf (library);

        const ProgramRun failed = toolOnAFillingDisk (arguments, c.limit);
        EXPECT_EQ (failed.status, 1) << failed.output;
        EXPECT_THAT (failed.output, HasSubstr ("cannot write " + (library / c.failing).string() + ": " + std::strerror (EFBIG)));
        EXPECT_EQ (contentsOf (library), before) << failed.output;

        // Without the limit the same import completes: it was the disk that failed.
        const ProgramRun done = tool (arguments, folder.file (""));
        EXPECT_EQ (done.status, 0) << done.output;
        EXPECT_NE (readText (outPath), "the earlier instrument");
        EXPECT_EQ (readText (library / "Read me.txt"), "the library's own file");
        EXPECT_THAT (contentsOf (library), testing::Not (testing::Contains (testing::Key (testing::HasSubstr (".part")))));
    }
}

// A font whose sample headers gave a rate above 2^31-1 imported into WAV files the player
// refused; a preset none of whose zones could be imported became an instrument without a zone.
TEST_F (ImportFailure, APresetThePlayerCouldNotPlayIsRefusedWithTheReason)
{
    struct Case
    {
        const char* name;
        uint32_t rate;
        uint16_t type;
        int frames;
        const char* reason;
    };
    const Case cases[] {
        { "rate of 2^31", 2147483648u, sf2::monoSample, 100,
          "the sample \"Tone\" has a rate of 2147483648 Hz; the player plays up to 2147483647 Hz" },
        { "highest rate a header holds", 4294967295u, sf2::monoSample, 100,
          "the sample \"Tone\" has a rate of 4294967295 Hz; the player plays up to 2147483647 Hz" },
        { "every zone in ROM", 44100, sf2::romSample | sf2::monoSample, 100, "not imported: zones of samples in ROM (1 zone)" },
        { "every sample empty", 44100, sf2::monoSample, 0, "not imported: zones of empty samples (1 zone)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        sf2test::Font font = sf2test::singleZoneFont ({}, c.frames);
        font.samples[0].rate = c.rate;
        font.samples[0].type = c.type;
        ASSERT_TRUE (riff::writeFile (source / "Font.sf2", sf2test::build (font)));
        const ProgramRun run = tool ({ "import-sf2", (source / "Font.sf2").string(), outPath.string() }, folder.file (""));
        EXPECT_EQ (run.status, 1) << run.output;
        EXPECT_THAT (run.output, HasSubstr (c.reason));
        if (c.rate == 44100)
            EXPECT_THAT (run.output, HasSubstr ("no zone could be imported"));
        EXPECT_TRUE (fs::is_empty (library)) << run.output;
    }
}

// The player's highest rate is imported, and the player reads the sample written at it.
TEST_F (ImportFailure, ASampleAtThePlayersHighestRateImportsAndPlays)
{
    sf2test::Font font = sf2test::singleZoneFont ({}, 100);
    font.samples[0].rate = 2147483647u;
    ASSERT_TRUE (riff::writeFile (source / "Font.sf2", sf2test::build (font)));
    const ProgramRun imported = tool ({ "import-sf2", (source / "Font.sf2").string(), outPath.string() }, folder.file (""));
    ASSERT_EQ (imported.status, 0) << imported.output;
    const ProgramRun info = tool ({ "info", outPath.string() }, folder.file (""));
    EXPECT_EQ (info.status, 0) << info.output;
    EXPECT_THAT (info.output, HasSubstr ("Missing samples: 0"));
}
} // namespace
