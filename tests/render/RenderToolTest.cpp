// The built nsp-render run as a process on a written instrument and MIDI file: the note's
// frame and pitch, silence before it, repeatable output, the pairs written, and failures.
#include "RenderToolFixtures.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <regex>

using namespace rendertest;

namespace
{
constexpr float audible = 1e-4f;

class RenderTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (folder.valid());
        instrument = writeToneInstrument (folder.file (""));
        ASSERT_FALSE (instrument.empty());
        song = folder.file ("song.mid").string();
        writeBytes (song, twoNoteSong());
    }

    ProgramRun render (const std::vector<std::string>& arguments) { return runProgram (NSP_RENDER_EXECUTABLE, arguments, folder.file ("")); }

    TempFolder folder;
    std::string instrument;
    std::string song;
};

TEST_F (RenderTool, PlaysTheNoteAtItsFrameAndPitchAfterSilence)
{
    const auto out = folder.file ("out.wav").string();
    const ProgramRun run = render ({ instrument, song, out, "--format", "float", "--block", "100" });
    ASSERT_EQ (run.status, 0) << run.output;
    EXPECT_NE (run.output.find ("s of audio"), std::string::npos) << run.output;
    EXPECT_NE (run.output.find ("real time, peak "), std::string::npos) << run.output;

    const auto wave = readWave (out);
    ASSERT_TRUE (wave.has_value());
    ASSERT_EQ (wave->channels, 2);
    EXPECT_EQ (wave->rate, 44100u);
    const auto& left = wave->samples[0];
    EXPECT_EQ (firstFrameAbove (left, audible), static_cast<long> (firstNoteFrame)) << "block 100 puts it at offset 63 of a block";
    EXPECT_NEAR (zeroCrossingFrequency (left, firstNoteFrame + 500, 4000, 44100.0), 440.0, 0.5);
    EXPECT_EQ (firstFrameAbove (left, audible, firstNoteOffFrame + 2000), static_cast<long> (secondNoteFrame));
    EXPECT_NEAR (zeroCrossingFrequency (left, secondNoteFrame + 500, 4000, 44100.0), 880.0, 1.0);
    // The tail: the note has ended and the file stops soon after the song.
    EXPECT_LT (wave->frames(), 44100u + 44100u);
    EXPECT_LT (std::abs (left.back()), audible);
}

TEST_F (RenderTool, RendersTheSameBytesEveryTimeAtEveryRate)
{
    for (const char* rate : { "44100", "48000" })
    {
        const auto a = folder.file ("a.wav").string(), b = folder.file ("b.wav").string();
        ASSERT_EQ (render ({ instrument, song, a, "--rate", rate }).status, 0);
        ASSERT_EQ (render ({ instrument, song, b, "--rate", rate }).status, 0);
        const Bytes first = readBytes (a);
        EXPECT_GT (first.size(), 44100u * 6);
        EXPECT_EQ (first, readBytes (b)) << rate;
        const auto wave = readWave (a);
        ASSERT_TRUE (wave.has_value());
        EXPECT_EQ (wave->bits, 24);
        // At 48000 Hz the note still starts at 0.625 s, at its pitch.
        const double hz = std::stod (rate);
        const long start = firstFrameAbove (wave->samples[0], audible);
        EXPECT_EQ (start, static_cast<long> (std::ceil (0.625 * hz)));
        EXPECT_NEAR (zeroCrossingFrequency (wave->samples[0], static_cast<size_t> (start) + 500, 4000, hz), 440.0, 0.5);
    }
}

TEST_F (RenderTool, WritesTheChosenPairs)
{
    const auto routed = writeToneInstrument (folder.file (""), 2);   // pair 3
    const auto all = folder.file ("all.wav").string(), two = folder.file ("two.wav").string();
    ASSERT_EQ (render ({ routed, song, all, "--pairs", "all", "--format", "16" }).status, 0);
    ASSERT_EQ (render ({ routed, song, two, "--pairs", "3,1" }).status, 0);

    const auto wave = readWave (all);
    ASSERT_TRUE (wave.has_value());
    ASSERT_EQ (wave->channels, 32);
    for (int c = 0; c < 32; ++c)
        EXPECT_EQ (firstFrameAbove (wave->samples[static_cast<size_t> (c)], audible), c / 2 == 2 ? static_cast<long> (firstNoteFrame) : -1L) << c;

    const auto pairs = readWave (two);
    ASSERT_TRUE (pairs.has_value());
    ASSERT_EQ (pairs->channels, 4);
    EXPECT_EQ (firstFrameAbove (pairs->samples[1], audible), static_cast<long> (firstNoteFrame));
    EXPECT_EQ (firstFrameAbove (pairs->samples[2], audible), -1L);
}

// Offline no one waits for the streaming thread: unless the render thread makes the fills,
// voices that outrun their preload play silent halves.
TEST_F (RenderTool, StreamedInstrumentRendersAsFromMemoryWithoutUnderruns)
{
    const auto inMemory = writeSweepInstrument (folder.file (""), false), streamed = writeSweepInstrument (folder.file (""), true);
    ASSERT_FALSE (inMemory.empty());
    ASSERT_FALSE (streamed.empty());
    const auto chords = folder.file ("chords.mid").string();
    writeBytes (chords, raisedChordSong());

    for (const char* block : { "512", "1000" })
    {
        const auto reference = folder.file ("memory.wav").string(), out = folder.file ("streamed.wav").string();
        const ProgramRun fromMemory = render ({ inMemory, chords, reference, "--format", "float", "--block", block });
        ASSERT_EQ (fromMemory.status, 0) << fromMemory.output;
        const ProgramRun run = render ({ streamed, chords, out, "--format", "float", "--block", block });
        ASSERT_EQ (run.status, 0) << run.output;
        EXPECT_NE (run.output.find (", 0 voices stolen, 0 stream underruns"), std::string::npos) << run.output;

        const auto expected = readWave (reference), wave = readWave (out);
        ASSERT_TRUE (expected.has_value());
        ASSERT_TRUE (wave.has_value());
        // Past the preload of every key: key 69 plays 4096 frames in about 0.09 s.
        EXPECT_GT (firstFrameAbove (expected->samples[0], 0.1f, 30000), 0L) << "the chord sounds to its end";
        ASSERT_EQ (expected->frames(), wave->frames());
        // The disk voice rounds its read position apart from the memory voice's: on this
        // sweep some samples differ by a few thousandths; a silent or misplaced half by far more.
        float largest = 0.0f;
        for (size_t f = 0; f < wave->frames(); ++f)
            largest = std::max (largest, std::abs (wave->samples[0][f] - expected->samples[0][f]));
        EXPECT_LT (largest, 0.01f) << "block " << block;
    }
}

// An offline render shares the voices of each run with a second thread unless told to keep
// them on one: the same bytes either way, from memory and streamed.
TEST_F (RenderTool, OneRenderThreadOrTwoWriteTheSameBytes)
{
    const auto chords = folder.file ("chords.mid").string();
    writeBytes (chords, raisedChordSong());
    for (const bool streamed : { false, true })
    {
        const auto sweep = writeSweepInstrument (folder.file (""), streamed);
        ASSERT_FALSE (sweep.empty());
        const auto one = folder.file ("one.wav").string(), two = folder.file ("two.wav").string();
        const ProgramRun alone = render ({ sweep, chords, one, "--format", "float", "--threads", "1" });
        ASSERT_EQ (alone.status, 0) << alone.output;
        const ProgramRun shared = render ({ sweep, chords, two, "--format", "float", "--threads", "2" });
        ASSERT_EQ (shared.status, 0) << shared.output;
        const Bytes bytes = readBytes (one);
        EXPECT_GT (bytes.size(), 44100u * 8) << "streamed " << streamed;
        EXPECT_EQ (bytes, readBytes (two)) << "streamed " << streamed;
    }
}

// Paced to the wall clock, the fills are the streaming thread's alone: the render plays the
// offline render's audio as long as no fill came late, and reports how many did.
TEST_F (RenderTool, RealtimeRenderLeavesTheFillsToTheStreamingThreadAndReportsLateness)
{
    // A short release: the render lasts about 2 s of wall-clock time.
    const auto streamed = writeSweepInstrument (folder.file (""), true, 0.05f);
    ASSERT_FALSE (streamed.empty());
    const auto chords = folder.file ("chords.mid").string();
    writeBytes (chords, raisedChordSong());
    const auto offline = folder.file ("offline.wav").string(), paced = folder.file ("paced.wav").string();
    const ProgramRun reference = render ({ streamed, chords, offline, "--format", "float" });
    ASSERT_EQ (reference.status, 0) << reference.output;
    EXPECT_EQ (reference.output.find ("late blocks"), std::string::npos) << reference.output;

    const ProgramRun run = render ({ streamed, chords, paced, "--format", "float", "--realtime" });
    ASSERT_EQ (run.status, 0) << run.output;
    std::smatch counts;
    ASSERT_TRUE (std::regex_search (run.output, counts, std::regex (", (\\d+) stream underruns, (\\d+) late blocks\n"))) << run.output;
    // As a host's audio thread, or saying why not.
    EXPECT_TRUE (std::regex_search (run.output, std::regex ("blocks rendered at (real-time priority \\(SCHED_FIFO 70\\)|normal priority: "
                                                            "real-time scheduling refused \\(.+\\))")))
        << run.output;

    const auto expected = readWave (offline), wave = readWave (paced);
    ASSERT_TRUE (expected.has_value());
    ASSERT_TRUE (wave.has_value());
    // Voices end on their release, whatever a late half plays: the length never differs.
    ASSERT_EQ (wave->frames(), expected->frames());
    EXPECT_GT (wave->frames(), 44100u * 3 / 2) << "the second chord ends at 1.5 s";
    EXPECT_GT (firstFrameAbove (expected->samples[0], 0.1f, 3 * sweepBufferFrames), 0L) << "the halves play";
    if (counts[1] == "0")
        EXPECT_EQ (wave->samples, expected->samples) << run.output;
    else
        std::cerr << "not compared, the streaming thread was late: " << run.output;
}

// Every block's render time, in the file and summed up as fractions of the block period:
// one line per block written, the summary's spread taken from those lines, and the late
// blocks counted only when the blocks are paced.
TEST_F (RenderTool, BlockTimesListEveryBlockAndTheirSpread)
{
    const auto streamed = writeSweepInstrument (folder.file (""), true, 0.05f);
    ASSERT_FALSE (streamed.empty());
    const auto chords = folder.file ("chords.mid").string();
    writeBytes (chords, raisedChordSong());

    struct Case { const char* block; bool realtime; };
    for (const Case c : { Case { "64", true }, Case { "512", true }, Case { "512", false } })
    {
        SCOPED_TRACE (std::string ("blocks of ") + c.block + (c.realtime ? ", paced" : ", offline"));
        const auto out = folder.file ("timed.wav").string(), times = folder.file ("times.csv").string();
        std::vector<std::string> arguments { streamed, chords, out, "--block", c.block, "--block-times", times };
        if (c.realtime)
            arguments.push_back ("--realtime");
        const ProgramRun run = render (arguments);
        ASSERT_EQ (run.status, 0) << run.output;

        std::smatch summary;
        ASSERT_TRUE (std::regex_search (run.output, summary,
                                        std::regex ("block render times: (\\d+) blocks of (\\d+) frames \\(period ([0-9.]+) ms\\), as "
                                                    "fractions of the period: median ([0-9.]+), 99th percentile ([0-9.]+), "
                                                    "99.9th percentile ([0-9.]+), maximum ([0-9.]+)(.*)\n")))
            << run.output;
        const auto wave = readWave (out);
        ASSERT_TRUE (wave.has_value());
        const size_t blockFrames = std::stoul (c.block);
        const size_t blocks = wave->frames() / blockFrames;
        EXPECT_EQ (wave->frames() % blockFrames, 0u);
        EXPECT_EQ (std::stoul (summary[1]), blocks);
        EXPECT_EQ (summary[2], c.block);
        const double periodNanoseconds = 1e9 * static_cast<double> (blockFrames) / 44100.0;
        EXPECT_NEAR (std::stod (summary[3]) * 1e6, periodNanoseconds, 500.0);
        const double median = std::stod (summary[4]), p99 = std::stod (summary[5]), p999 = std::stod (summary[6]),
                     maximum = std::stod (summary[7]);
        EXPECT_GT (maximum, 0.0);
        EXPECT_LE (median, p99);
        EXPECT_LE (p99, p999);
        EXPECT_LE (p999, maximum);
        if (c.realtime)
            EXPECT_TRUE (std::regex_match (summary[8].str(), std::regex ("; \\d+ late blocks, \\d+ stream underruns"))) << summary[8];
        else
            EXPECT_EQ (summary[8], "; 0 stream underruns");

        std::ifstream file (times);
        std::string line;
        ASSERT_TRUE (std::getline (file, line));
        EXPECT_EQ (line, "block,nanoseconds,fraction_of_period");
        std::vector<double> fractions;
        while (std::getline (file, line))
        {
            std::smatch row;
            ASSERT_TRUE (std::regex_match (line, row, std::regex ("(\\d+),(\\d+),([0-9.e+-]+)"))) << line;
            EXPECT_EQ (std::stoul (row[1]), fractions.size());
            fractions.push_back (std::stod (row[3]));
            EXPECT_NEAR (fractions.back() * periodNanoseconds, std::stod (row[2]), 1.0 + 1e-5 * std::stod (row[2]));
        }
        ASSERT_EQ (fractions.size(), blocks);
        std::sort (fractions.begin(), fractions.end());
        EXPECT_NEAR (maximum, fractions.back(), 1e-4);
        EXPECT_NEAR (median, fractions[(blocks + 1) / 2 - 1], 1e-4);
    }
}

TEST_F (RenderTool, FailsWithAMessageAndNoFile)
{
    const auto damaged = folder.file ("damaged.mid").string();
    Bytes cut = twoNoteSong();
    cut.resize (cut.size() - 6);
    writeBytes (damaged, cut);
    const auto text = folder.file ("text.nse").string();
    writeBytes (text, { 'h', 'e', 'l', 'l', 'o' });
    const auto out = folder.file ("out.wav").string();

    struct Case { std::vector<std::string> args; int status; const char* message; };
    const Case cases[] {
        { { folder.file ("absent.nse").string(), song, out }, 1, "cannot open the instrument" },
        { { instrument, folder.file ("absent.mid").string(), out }, 1, "cannot read" },
        { { instrument, damaged, out }, 1, "damaged MIDI file" },
        { { instrument, folder.file ("").string(), out }, 1, "cannot read" },
        { { text, song, out }, 1, "not a readable instrument file" },
        { { instrument, song, folder.file ("absent/out.wav").string() }, 1, "cannot create" },
        { { instrument, song }, 2, "usage: nsp-render" },
    };
    for (const auto& c : cases)
    {
        const ProgramRun run = render (c.args);
        EXPECT_EQ (run.status, c.status) << run.output;
        EXPECT_NE (run.output.find (c.message), std::string::npos) << run.output;
        EXPECT_FALSE (std::filesystem::exists (out)) << c.message;
    }
}
} // namespace

namespace
{
std::vector<std::string> filesIn (const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator (folder))
        names.push_back (entry.path().filename().string());
    std::sort (names.begin(), names.end());
    return names;
}
} // namespace

// A failed render deleted its output path, whatever was there (a file, the full device),
// and a disk that filled gave no reason.
TEST_F (RenderTool, ARenderThatFailsLeavesWhatWasAtItsOutputAndSaysWhy)
{
    const auto out = folder.file ("out.wav");
    writeBytes (out, { 'k', 'e', 'e', 'p' });
    const auto before = filesIn (folder.file (""));

    // Files may grow to 4 KiB only: the render's writes fail as on a full disk.
    const ProgramRun limited = runCommandLine ("trap '' XFSZ; exec prlimit --fsize=4096 "
                                               + commandLine (NSP_RENDER_EXECUTABLE, { instrument, song, out.string() }) + " 2>&1");
    EXPECT_EQ (limited.status, 1) << limited.output;
    EXPECT_NE (limited.output.find (std::strerror (EFBIG)), std::string::npos) << limited.output;
    EXPECT_EQ (readBytes (out), (Bytes { 'k', 'e', 'e', 'p' })) << "the file it would have replaced";
    EXPECT_EQ (filesIn (folder.file ("")), before) << "nothing of the failed render is left beside it";

    const ProgramRun full = render ({ instrument, song, "/dev/full" });
    EXPECT_EQ (full.status, 1) << full.output;
    EXPECT_NE (full.output.find (std::strerror (ENOSPC)), std::string::npos) << full.output;
    EXPECT_TRUE (std::filesystem::is_character_file ("/dev/full")) << "the device it wrote to";

    const ProgramRun done = render ({ instrument, song, out.string() });
    EXPECT_EQ (done.status, 0) << done.output;
    EXPECT_TRUE (readWave (out).has_value()) << "a render that succeeds replaces the file";
    EXPECT_EQ (filesIn (folder.file ("")), before);
}

// nsp-render same.nse song.mid same.nse overwrote its own instrument and succeeded.
TEST_F (RenderTool, AnOutputThatIsOneOfItsInputsIsRefusedAndLeftAsItWas)
{
    const auto alias = folder.file ("alias.mid");
    std::filesystem::create_hard_link (song, alias);
    const auto instrumentBytes = readBytes (instrument);
    const auto songBytes = readBytes (song);
    for (const auto& output : { instrument, song, alias.string() })
    {
        const ProgramRun run = render ({ instrument, song, output });
        EXPECT_EQ (run.status, 1) << run.output;
        EXPECT_NE (run.output.find ("is the input"), std::string::npos) << run.output;
    }
    EXPECT_EQ (readBytes (instrument), instrumentBytes);
    EXPECT_EQ (readBytes (song), songBytes);
}
