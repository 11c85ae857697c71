// nsp-tool info on instruments held in memory whose samples declare 2 GiB of frames: it
// reads their headers only, so its memory stays far below them. It used to read every
// frame, which it never prints (a 2 GiB WAV: 2.1 GB).
#include "LargeSampleFiles.h"
#include "NamedCases.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace nsetest;

namespace
{
namespace fs = std::filesystem;

struct MeasuredRun
{
    int status = -1;
    long peakKilobytes = 0;   // the largest resident set the process had
    std::string output;       // stdout and stderr
};

// Runs the program with the arguments, its output into outputFile, and measures it.
MeasuredRun runMeasured (const std::string& program, std::vector<std::string> arguments, const fs::path& outputFile)
{
    arguments.insert (arguments.begin(), program);
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    MeasuredRun run;
    const pid_t child = fork();
    if (child == 0)
    {
        const int out = ::open (outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2 (out, STDOUT_FILENO);
        dup2 (out, STDERR_FILENO);
        execv (program.c_str(), argv.data());
        _exit (127);
    }
    int status = 0;
    rusage usage {};
    if (child < 0 || wait4 (child, &status, 0, &usage) != child)
        return run;
    run.status = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    run.peakKilobytes = usage.ru_maxrss;
    std::ifstream in (outputFile);
    run.output.assign (std::istreambuf_iterator<char> (in), {});
    return run;
}

constexpr uint32_t declaredBytes = 1u << 31;
// A tenth of the frames is already far more than reading the headers takes.
constexpr long peakLimitKilobytes = declaredBytes / 1024 / 10;

struct HeldSampleCase
{
    std::string name;
    bool embedded;
};

class ToolInfoOfLargeSamples : public ::testing::TestWithParam<HeldSampleCase>
{
protected:
    std::string writeInstrument()
    {
        const fs::path path = folder.file ("large.nse");
        if (GetParam().embedded)
            return writeSparseEmbeddedInstrument (path, folder.file ("small.wav"), declaredBytes / 4, false) ? path.string() : "";
        NInstrumentDocument document = testDocument();
        document.groups = { testGroup ("g", 1) };
        document.groups[0].zones = { testZone ("large.wav", 0, 127) };
        return writeSparseWave (folder.file ("large.wav"), declaredBytes) && writeInstrumentFile (path.string(), document)
                   ? path.string()
                   : "";
    }

    TempFolder folder;
};

TEST_P (ToolInfoOfLargeSamples, ReadsHeadersOnlyInLittleMemory)
{
    const std::string instrument = writeInstrument();
    ASSERT_FALSE (instrument.empty());
    const MeasuredRun run = runMeasured (NSP_TOOL_EXECUTABLE, { "info", instrument }, folder.file ("out.txt"));
    ASSERT_EQ (run.status, 0) << run.output;
    EXPECT_NE (run.output.find ("Samples: " + std::string (GetParam().embedded ? "embedded" : "external files")), std::string::npos)
        << run.output;
    EXPECT_NE (run.output.find (", loaded\n"), std::string::npos) << run.output;
    EXPECT_NE (run.output.find ("Missing samples: 0"), std::string::npos) << run.output;
    EXPECT_LT (run.peakKilobytes, peakLimitKilobytes) << "for a sample of " << declaredBytes << " bytes";
}

INSTANTIATE_TEST_SUITE_P (InMemory, ToolInfoOfLargeSamples,
                          ::testing::Values (HeldSampleCase { "embedded", true }, HeldSampleCase { "wavFile", false }), CaseName());
} // namespace
