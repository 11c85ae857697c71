// The built nsp-tool info and nsp-render given a named pipe, a folder or a file they may not
// read where an instrument, its sample or the song should be. A pipe once held them for
// ever in opening it, and a refused sample was reported as not found; now each says at
// once why, and a missing sample is still told apart from an unreadable one.
#include "NamedPipes.h"
#include "RenderToolFixtures.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace rendertest;

namespace
{
// The status timeout gives a program it had to stop: one that waited on a pipe.
constexpr int stoppedByWatchdog = 124;

// Runs a program as another user: root reads any file whatever its permissions.
constexpr const char* asNobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";

class UnreadableInputs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (folder.valid());
        // Another user must reach the instrument; only the file under test is refused.
        ASSERT_EQ (::chmod (folder.file ("").c_str(), 0755), 0);
        instrument = writeToneInstrument (folder.file (""));
        ASSERT_FALSE (instrument.empty());
        sample = folder.file ("tone.wav").string();
        song = folder.file ("song.mid").string();
        writeBytes (song, twoNoteSong());
    }

    // Runs program bounded by a watchdog, as another user when refusing asks for one.
    ProgramRun run (const std::string& program, const std::vector<std::string>& arguments, bool refusing = false) const
    {
        const std::string user = refusing && ::geteuid() == 0 ? asNobody : "";
        return runCommandLine ("HOME=" + quoted (folder.file ("").string()) + " timeout --kill-after=5 60 " + user
                               + commandLine (program, arguments) + " 2>&1");
    }

    // Whether the programs run with refusing set read the instrument but not path. Not when
    // the tests run as root with no way to run as someone else, or in a folder no one else
    // may enter.
    bool refusedButReachable (const std::string& path) const
    {
        return run ("/bin/cat", { instrument }, true).status == 0 && run ("/bin/cat", { path }, true).status != 0;
    }

    TempFolder folder;
    std::string instrument, sample, song;
};

// What takes the place of a file, and what the programs say of it. A refusal, which may have
// to be skipped, comes last.
struct Replacement
{
    const char* label;
    std::function<bool (const std::string&)> make;
    std::string reason;
    bool refusing = false;   // the programs run as a user the file refuses
};

bool makeFolder (const std::string& path)
{
    std::filesystem::remove (path);
    return std::filesystem::create_directory (path);
}

bool refuseReading (const std::string& path)
{
    return ::chmod (path.c_str(), 0) == 0;
}

const std::vector<Replacement> replacements {
    { "named pipe", [] (const std::string& path) { return nsetest::makeNamedPipe (path); }, "not a regular file" },
    { "folder", makeFolder, "is a directory" },
    { "file that may not be read", refuseReading, "permission denied", true },
};

TEST_F (UnreadableInputs, ASampleThatIsThereButUnreadableIsLeftOutWithItsReasonNotAsMissing)
{
    for (const auto& r : replacements)
    {
        SCOPED_TRACE (r.label);
        ASSERT_TRUE (writeToneInstrument (folder.file ("")) == instrument);
        ASSERT_TRUE (r.make (sample));
        if (r.refusing && ! refusedButReachable (sample))
            GTEST_SKIP() << "cannot run the programs as a user the sample refuses (root, no setpriv, or a private temporary folder)";

        const ProgramRun info = run (NSP_TOOL_EXECUTABLE, { "info", instrument }, r.refusing);
        ASSERT_EQ (info.status, 0) << info.output;
        EXPECT_NE (info.output.find ("\"tone.wav\" -> " + sample + ", unreadable: " + r.reason + "\n"), std::string::npos) << info.output;
        EXPECT_NE (info.output.find ("Missing samples: 0\nUnreadable samples: 1\n  " + sample + ": " + r.reason + "\n"), std::string::npos)
            << info.output;

        const ProgramRun render = run (NSP_RENDER_EXECUTABLE, { instrument, song, "/dev/null" }, r.refusing);
        ASSERT_EQ (render.status, 0) << render.output;
        EXPECT_NE (render.output.find ("nsp-render: warning: sample cannot be read, left out: tone.wav (" + r.reason + ")\n"), std::string::npos)
            << render.output;
        EXPECT_EQ (render.output.find ("not found"), std::string::npos) << render.output;

        std::error_code ignored;
        std::filesystem::remove_all (sample, ignored);
    }
}

TEST_F (UnreadableInputs, AMissingSampleIsStillReportedAsNotFound)
{
    ASSERT_TRUE (std::filesystem::remove (sample));
    const ProgramRun info = run (NSP_TOOL_EXECUTABLE, { "info", instrument });
    ASSERT_EQ (info.status, 0) << info.output;
    EXPECT_NE (info.output.find ("\"tone.wav\" -> " + sample + ", missing\n"), std::string::npos) << info.output;
    EXPECT_NE (info.output.find ("Missing samples: 1\n  " + sample + "\n"), std::string::npos) << info.output;
    EXPECT_EQ (info.output.find ("Unreadable"), std::string::npos) << info.output;

    const ProgramRun render = run (NSP_RENDER_EXECUTABLE, { instrument, song, "/dev/null" });
    ASSERT_EQ (render.status, 0) << render.output;
    EXPECT_NE (render.output.find ("nsp-render: warning: sample not found, left out: tone.wav\n"), std::string::npos) << render.output;
}

TEST_F (UnreadableInputs, AnInstrumentOrSongThatCannotBeOpenedFailsAtOnceSayingWhy)
{
    std::vector<Replacement> cases { { "nothing there", [] (const std::string& path) { return std::filesystem::remove (path); },
                                       "no such file or directory" } };
    cases.insert (cases.end(), replacements.begin(), replacements.end());
    for (const auto& r : cases)
    {
        SCOPED_TRACE (r.label);
        const std::string unopened = folder.file ("unopened").string();
        ASSERT_TRUE (riff::writeFile (unopened, { 1, 2, 3 }));
        ASSERT_TRUE (r.make (unopened));
        if (r.refusing && ! refusedButReachable (unopened))
            GTEST_SKIP() << "cannot run the programs as a user the file refuses (root, no setpriv, or a private temporary folder)";

        struct Run
        {
            const char* program;
            std::vector<std::string> arguments;
            std::string said;
        };
        const Run runs[] {
            { NSP_TOOL_EXECUTABLE, { "info", unopened }, "nsp-tool: cannot open " + unopened + ": " + r.reason + "\n" },
            { NSP_RENDER_EXECUTABLE, { unopened, song, "/dev/null" }, "nsp-render: cannot open the instrument " + unopened + ": " + r.reason + "\n" },
            { NSP_RENDER_EXECUTABLE, { instrument, unopened, "/dev/null" }, "nsp-render: cannot read " + unopened + ": " + r.reason + "\n" },
        };
        for (const auto& each : runs)
        {
            const ProgramRun ran = run (each.program, each.arguments, r.refusing);
            EXPECT_NE (ran.status, stoppedByWatchdog) << each.said;
            EXPECT_EQ (ran.status, 1) << ran.output;
            EXPECT_EQ (ran.output, each.said);
        }
        std::error_code ignored;
        std::filesystem::remove_all (unopened, ignored);
    }
}

TEST_F (UnreadableInputs, TheImportersRefuseANamedPipeAtOnceSayingWhy)
{
    const auto file = [this] (const std::string& name) { return folder.file (name).string(); };
    for (const char* pipe : { "font.sf2", "pipe.sfz", "included.sfz", "pipe.wav" })
        ASSERT_TRUE (nsetest::makeNamedPipe (file (pipe)));
    const auto writeText = [&file] (const std::string& name, const std::string& text) { writeBytes (file (name), Bytes (text.begin(), text.end())); };
    writeText ("plays pipe.sfz", "<region> sample=pipe.wav\n");
    writeText ("includes pipe.sfz", "#include \"included.sfz\"\n");

    struct Case
    {
        std::vector<std::string> arguments;
        std::string said;
    };
    const Case cases[] {
        { { "import-sf2", file ("font.sf2"), file ("a.nse") }, "cannot open the file: not a regular file" },
        { { "import-sfz", file ("pipe.sfz"), file ("b.nse") }, "cannot read " + file ("pipe.sfz") + ": not a regular file" },
        { { "import-sfz", file ("includes pipe.sfz"), file ("c.nse") }, "cannot read the included file included.sfz" },
        { { "import-sfz", file ("plays pipe.sfz"), file ("d.nse") }, "cannot read the sound pipe.wav (not a regular file)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments[1]);
        const ProgramRun ran = run (NSP_TOOL_EXECUTABLE, c.arguments);
        EXPECT_NE (ran.status, stoppedByWatchdog) << "waited on the pipe";
        EXPECT_EQ (ran.status, 1) << ran.output;
        EXPECT_NE (ran.output.find (c.said), std::string::npos) << ran.output;
    }
}
} // namespace
