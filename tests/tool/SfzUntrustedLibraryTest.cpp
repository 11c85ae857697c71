// SFZ libraries that try the reader's limits, through nsp-tool import-sfz as a user runs it:
// text that multiplies itself through #define, many regions under large headers, and
// #include of files outside the library or of files that are not SFZ at all.
#include "RenderToolFixtures.h"
#include "SfzLibrary.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace sfztest;
using testing::HasSubstr;
using testing::Not;

namespace
{
class SfzUntrustedLibrary : public testing::Test, protected Library
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (sound ("a.wav", tone (1000)));
        std::filesystem::create_directories (outPath.parent_path());
    }

    rendertest::ProgramRun importWith (const std::vector<std::string>& before)
    {
        std::vector<std::string> command = before;
        command.insert (command.end(), { NSP_TOOL_EXECUTABLE, "import-sfz", path ("Main.sfz").string(), outPath.string() });
        return rendertest::runProgram (command.front(), { command.begin() + 1, command.end() }, folder.file (""));
    }

    rendertest::ProgramRun importMain (const std::string& sfz)
    {
        text (sfz);
        return importWith ({});
    }

    // A file beside the library's folder, not in it.
    std::filesystem::path outside (const std::string& name, const std::string& content) const
    {
        const auto file = folder.file ("Outside") / name;
        std::filesystem::create_directories (file.parent_path());
        std::ofstream (file, std::ios::binary) << content;
        return file;
    }

    std::string errorLine (const std::string& error) const { return "nsp-tool: " + path ("Main.sfz").string() + ": " + error; }
};

std::string repeated (const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Built with a sanitizer (gcc says so by macros, clang by __has_feature).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
constexpr bool sanitized = __has_feature (address_sanitizer) || __has_feature (thread_sanitizer);
#else
constexpr bool sanitized = false;
#endif

// $K is a thousand characters.
const std::string defineK = "#define $K " + std::string (1000, 'k') + "\n";
} // namespace

// Only the value of a #define was bounded: an opcode, its name or an include path naming a
// define many times grew without limit.
TEST_F (SfzUntrustedLibrary, AnOpcodeGrewWithoutBoundOnceItsDefinesWereExpanded)
{
    const struct
    {
        std::string sfz;
        std::string error;   // empty: imported
    } cases[] {
        { defineK + "<region> sample=a.wav label=" + repeated ("$K", 66), "Main.sfz:2:23: an opcode's value grows longer than 65536 characters" },
        { defineK + "<region> sample=a.wav " + repeated ("$K", 66) + "=1", "Main.sfz:2:23: an opcode's name grows longer than 65536 characters" },
        { defineK + "#include \"" + repeated ("$K", 66) + "\"", "Main.sfz:2:1: #include path grows longer than 65536 characters" },
        { defineK + "#define $L " + repeated ("$K", 66), "Main.sfz:2:1: #define $L grows longer than 65536 characters" },
        { defineK + "<region> sample=a.wav label=" + repeated ("$K", 65) + std::string (536, 'x'), "" },   // just at the cap
    };
    for (const auto& c : cases)
    {
        const auto run = importMain (c.sfz);
        if (c.error.empty())
        {
            EXPECT_EQ (run.status, 0) << run.output;
        }
        else
        {
            EXPECT_EQ (run.status, 1) << c.error;
            EXPECT_THAT (run.output, HasSubstr (errorLine (c.error)));
        }
    }
}

// Each opcode under the cap, but together far more than any library: 1200 opcodes of 60000
// characters each from one short line apiece.
TEST_F (SfzUntrustedLibrary, ManyOpcodesEachUnderTheCapGrewWithoutBoundTogether)
{
    const auto run = importMain (defineK + "#define $B " + repeated ("$K", 60) + "\n" + repeated ("<region> sample=a.wav label=$B\n", 1200));
    EXPECT_EQ (run.status, 1);
    EXPECT_THAT (run.output, testing::ContainsRegex ("Main\\.sfz:[0-9]+:23: the text, with its includes and \\$NAMEs replaced, "
                                                     "grows longer than 64 MiB"));
}

// Every region copied its headers' opcodes: 3000 regions under a group of a megabyte took
// 3 GB. The headers' opcodes are shared now, so the import fits in 512 MB of address space.
TEST_F (SfzUntrustedLibrary, ThreeThousandRegionsUnderALargeGroupTookGigabytes)
{
    if (sanitized)
        GTEST_SKIP() << "the sanitizers reserve far more address space than the limit";
    std::string labels;
    for (int i = 0; i < 100; ++i)
        labels += " label" + std::to_string (i) + "=$V";
    text ("#define $V " + std::string (10000, 'v') + "\n<group>" + labels + "\n" + repeated ("<region> sample=a.wav\n", 3000));
    const auto run = importWith ({ "prlimit", "--as=" + std::to_string (512 * 1024 * 1024) });
    EXPECT_EQ (run.status, 0) << run.output.substr (0, 2000);
    EXPECT_THAT (run.output, HasSubstr ("label99 (3000 regions)"));
}

// An #include of an absolute path outside the library was followed without a word; links
// and .. leading out are told as well. They are still read.
TEST_F (SfzUntrustedLibrary, IncludesOutsideTheLibraryWereFollowedWithoutAWord)
{
    const std::string region = "<region> sample=a.wav\n";
    text (region, "Parts/In.sfz");
    const auto shared = outside ("Shared.sfz", region);
    std::filesystem::create_directory_symlink (shared.parent_path(), path ("Linked"));
    std::filesystem::create_symlink (shared, path ("Parts/LinkedFile.sfz"));
    const struct
    {
        std::string include;
        bool warned;
    } cases[] {
        { "Parts/In.sfz", false },
        { "Parts\\In.sfz", false },
        { path ("Parts/In.sfz").string(), false },   // absolute, but in the library
        { shared.string(), true },
        { "../Outside/Shared.sfz", true },
        { "Parts/../../Outside/Shared.sfz", true },
        { "Linked/Shared.sfz", true },
        { "Parts/LinkedFile.sfz", true },
    };
    for (const auto& c : cases)
    {
        const auto run = importMain ("#include \"" + c.include + "\"\n");
        EXPECT_EQ (run.status, 0) << c.include << "\n" << run.output;
        std::string written = c.include;
        std::replace (written.begin(), written.end(), '\\', '/');
        const std::string warning = "warning: Main.sfz:1: #include \"" + written + "\" lies outside the library's folder\n";
        EXPECT_EQ (run.output.find (warning) != std::string::npos, c.warned) << c.include << "\n" << run.output;
    }
}

// A syntax error in an included file that is not SFZ quoted its first word
// ("/etc/hostname:1:1: 'vm' is not followed by '='"); the include itself went untold.
TEST_F (SfzUntrustedLibrary, AForeignFileIncludedHadItsTextQuotedInTheSyntaxError)
{
    const std::string neutral = "syntax error in a file that does not read as SFZ, its text not shown";
    const struct
    {
        std::string content;
        bool inLibrary;
        std::string position;   // line:column of the error
        std::string message;    // the message after the position
        std::string secret;     // what the output must not hold; empty when it may quote
    } cases[] {
        { "vmhostname\n", false, "1:1", neutral, "vmhostname" },
        { "rootuser:x:0:0:rootuser:/root:/bin/bash\n", false, "1:1", neutral, "rootuser" },
        { "token=abc\nsecretword here\n", true, "2:1", neutral, "secretword" },
        { "<html>\n<body>hellothere</body>\n", true, "2:7", neutral, "hellothere" },
        { "<htmlpage>\n<bodytext>hello=1</bodytext>\n!", true, "3:1", neutral, "htmlpage" },   // nor its headers' names
        { std::string ("<region>\0binarysecret", 21), true, "1:9", neutral, "binarysecret" },
        // Files that read as SFZ are quoted, for the library's author to find the mistake.
        { "<group> volume=-3\n  lokey 60\n", true, "2:3", "syntax error: 'lokey' is not followed by '='", "" },
        { "#define $X 1\nlokey 60\n", true, "2:1", "syntax error: 'lokey' is not followed by '='", "" },
    };
    for (const auto& c : cases)
    {
        std::filesystem::path file = path ("Foreign.txt");
        if (c.inLibrary)
            std::ofstream (file, std::ios::binary) << c.content;
        else
            file = outside ("hostname", c.content);
        const std::string include = c.inLibrary ? "Foreign.txt" : file.string();
        const auto run = importMain ("<region> sample=a.wav\n#include \"" + include + "\"\n");
        EXPECT_EQ (run.status, 1) << c.content;
        EXPECT_THAT (run.output, HasSubstr (errorLine (include + ":" + c.position + ": " + c.message))) << c.content;
        if (! c.secret.empty())
        {
            EXPECT_THAT (run.output, Not (HasSubstr (c.secret))) << c.content;
        }
        const std::string warning = "warning: Main.sfz:2: #include \"" + include + "\" lies outside the library's folder";
        EXPECT_EQ (run.output.find (warning) != std::string::npos, ! c.inLibrary) << run.output;
    }
}
