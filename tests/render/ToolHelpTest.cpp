// Every program we build asked for help: the usage on standard output and status 0, naming
// every command and option the README shows for the program (in its code spans and
// blocks, so an option documented later is required of the help too); an option it does
// not know fails with status 2, its name and the usage on standard error. Neither is ever
// taken for a file name: nothing is written in the working folder.
#include "RenderToolFixtures.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

using namespace rendertest;

namespace
{
struct Streams
{
    int status = -1;
    std::string out;
    std::string err;
};

std::string readText (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs program with arguments in an empty working folder of folder's, its standard output
// and error kept apart; what the program left in the working folder fails the test.
Streams run (const std::string& program, const std::vector<std::string>& arguments, const TempFolder& folder)
{
    const auto working = folder.file ("working");
    std::filesystem::remove_all (working);
    std::filesystem::create_directory (working);
    const auto errors = folder.file ("stderr.txt");
    const ProgramRun run = runCommandLine ("cd " + quoted (working.string()) + " && " + commandLine (program, arguments) + " 2>"
                                           + quoted (errors.string()));
    Streams streams;
    streams.out = run.output;
    streams.status = run.status;
    streams.err = readText (errors);
    for (const auto& left : std::filesystem::directory_iterator (working))
        ADD_FAILURE() << program << " wrote " << left.path().filename() << " in the working folder";
    return streams;
}

bool isWordCharacter (char c)
{
    return std::isalnum (static_cast<unsigned char> (c)) || c == '-';
}

// The words of text: runs of letters, digits and hyphens, so "--block" and "--block-times"
// are told apart.
std::vector<std::string> words (const std::string& text)
{
    std::vector<std::string> found;
    std::string word;
    for (const char c : text + ' ')
    {
        if (isWordCharacter (c))
            word += c;
        else if (! word.empty())
            found.push_back (std::exchange (word, {}));
    }
    return found;
}

// The commands and options the README shows for program: in each code span or line of a
// code block, after the program's name, every --option, and the word right after the
// name when it is a command (lower-case letters, digits and hyphens).
std::set<std::string> documentedWords (const std::string& readme, const std::string& program)
{
    std::vector<std::string> snippets;
    std::istringstream lines (readme);
    std::string line, span;
    bool inBlock = false, inSpan = false;
    while (std::getline (lines, line))
    {
        if (line.starts_with ("```"))
        {
            inBlock = ! inBlock;
            continue;
        }
        if (inBlock)
        {
            snippets.push_back (line);
            continue;
        }
        for (const char c : line + '\n')
        {
            if (c == '`')
            {
                if (inSpan)
                    snippets.push_back (std::exchange (span, {}));
                inSpan = ! inSpan;
            }
            else if (inSpan)
                span += c;
        }
    }

    std::set<std::string> documented;
    for (const auto& snippet : snippets)
    {
        const std::vector<std::string> w = words (snippet);
        for (size_t i = 0; i < w.size(); ++i)
        {
            if (w[i] != program)
                continue;
            const bool command = i + 1 < w.size() && ! w[i + 1].starts_with ("-")
                                 && std::ranges::all_of (w[i + 1], [] (char c) { return std::islower (static_cast<unsigned char> (c)) || std::isdigit (static_cast<unsigned char> (c)) || c == '-'; });
            if (command)
                documented.insert (w[i + 1]);
            for (size_t j = i + 1; j < w.size() && w[j] != program; ++j)
                if (w[j].starts_with ("--"))
                    documented.insert (w[j]);
        }
    }
    return documented;
}

struct Program
{
    const char* name;
    const char* path;
    // What the README documents today; the README's own code adds to these.
    std::vector<std::string> documented;
};

const Program programs[] {
    { "nsp-tool", NSP_TOOL_EXECUTABLE, { "info", "import-sf2", "import-sfz", "--preset", "--voices", "--memory" } },
    { "nsp-render", NSP_RENDER_EXECUTABLE,
      { "--plugin", "--rate", "--block", "--format", "--pairs", "--realtime", "--block-times" } },
    { "nsp-make-demo", NSP_MAKE_DEMO_EXECUTABLE, {} },
#ifdef NSP_PLUGIN_INFO_EXECUTABLE
    { "nsp-plugin-info", NSP_PLUGIN_INFO_EXECUTABLE, {} },
#endif
};

TEST (ToolHelp, NamesEveryDocumentedCommandAndOptionOnStandardOutput)
{
    TempFolder folder;
    ASSERT_TRUE (folder.valid());
    const std::string readme = readText (NSP_README);
    ASSERT_FALSE (readme.empty()) << NSP_README;

    // Help asked for alone, and after a command or a file name.
    const std::vector<std::vector<std::string>> requests { { "--help" }, { "-h" }, { "import-sfz", "--help" }, { "a.nse", "-h" } };
    for (const Program& program : programs)
    {
        std::set<std::string> documented = documentedWords (readme, program.name);
        documented.insert (program.documented.begin(), program.documented.end());
        for (const auto& request : requests)
        {
            const Streams streams = run (program.path, request, folder);
            SCOPED_TRACE (std::string (program.name) + " " + request.front() + " " + request.back());
            EXPECT_EQ (streams.status, 0) << streams.err;
            EXPECT_EQ (streams.err, "");
            EXPECT_TRUE (streams.out.starts_with (std::string ("usage: ") + program.name)) << streams.out;
            const std::vector<std::string> shown = words (streams.out);
            for (const auto& word : documented)
                EXPECT_NE (std::find (shown.begin(), shown.end(), word), shown.end()) << word << " missing from\n" << streams.out;
        }
    }
}

TEST (ToolHelp, UnknownOptionsFailNamingTheOptionWithTheUsage)
{
    TempFolder folder;
    ASSERT_TRUE (folder.valid());
    struct Case
    {
        std::vector<std::string> arguments;
        const char* option;
    };
    // Alone, before and among file names, with one dash or two; "--help" misspelt is what
    // once wrote a demo into a folder named after it.
    const Case cases[] { { { "--helpp" }, "--helpp" },
                         { { "--helpp", "a.nse", "b.mid", "c.wav" }, "--helpp" },
                         { { "-x" }, "-x" },
                         { { "a.nse", "b.mid", "-q", "c.wav" }, "-q" } };
    for (const Program& program : programs)
    {
        for (const Case& c : cases)
        {
            const Streams streams = run (program.path, c.arguments, folder);
            SCOPED_TRACE (std::string (program.name) + " " + c.arguments.front() + " with " + std::to_string (c.arguments.size()) + " arguments");
            EXPECT_EQ (streams.status, 2) << streams.err;
            EXPECT_EQ (streams.out, "");
            EXPECT_TRUE (streams.err.starts_with (std::string (program.name) + ": unknown option " + c.option + "\n")) << streams.err;
            EXPECT_NE (streams.err.find (std::string ("usage: ") + program.name), std::string::npos) << streams.err;
        }
    }
}

// Each of nsp-tool's commands knows its own options: one the other command takes, or one
// given to a command that takes none, is still unknown; its values may start with "-".
TEST (ToolHelp, NspToolRefusesTheOptionsOfAnotherCommand)
{
    TempFolder folder;
    ASSERT_TRUE (folder.valid());
    struct Case
    {
        std::vector<std::string> arguments;
        int status;
        const char* error;
    };
    const Case cases[] {
        { { "import-sfz", "--preset", "0:0", "a.sfz", "b.nse" }, 2, "nsp-tool: unknown option --preset\n" },
        { { "info", "--memory" }, 2, "nsp-tool: unknown option --memory\n" },
        { { "import-sf2", "a.sf2", "b.nse", "--voices", "-3" }, 1, "nsp-tool: --voices wants a number from 1 to 512 (the most voices the engine plays), not -3\n" },
        { { "import-sf2", "a.sf2", "b.nse", "--preset" }, 1, "nsp-tool: --preset needs a value\n" },
    };
    for (const Case& c : cases)
    {
        const Streams streams = run (NSP_TOOL_EXECUTABLE, c.arguments, folder);
        SCOPED_TRACE (c.error);
        EXPECT_EQ (streams.status, c.status);
        EXPECT_TRUE (streams.err.starts_with (c.error)) << streams.err;
    }
}
} // namespace
