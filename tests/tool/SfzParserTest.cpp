#include "NSfzParser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

using testing::ElementsAre;
using testing::HasSubstr;

namespace
{
// Parses text as Main.sfz in /lib, with the included files taken from files.
sfz::Document parse (const std::string& text, const std::map<std::string, std::string>& files = {})
{
    const auto reader = [&] (const std::filesystem::path& path) -> std::optional<std::string> {
        const auto found = files.find (path.lexically_relative ("/lib").string());
        return found == files.end() ? std::nullopt : std::optional (found->second);
    };
    return sfz::parseSfz (text, "Main.sfz", "/lib", reader);
}

std::string value (const sfz::Region& region, const std::string& opcode)
{
    const sfz::Setting* setting = region.opcodes.find (opcode);
    return setting == nullptr ? "(none)" : setting->value;
}
} // namespace

TEST (SfzParser, RegionsInheritFromEveryLevelAndTheNearestWins)
{
    const auto doc = parse ("<control> default_path=Samples/ volume=-1\n"
                            "<global> volume=-2 pan=10 tune=5\n"
                            "<master> volume=-3 pan=20\n"
                            "<group> volume=-4 lokey=10\n"
                            "<region> sample=a.wav volume=-5\n"
                            "<region> sample=b.wav\n"
                            "<group> hikey=90\n"
                            "<region> sample=c.wav\n"
                            "<master>\n"
                            "<region> sample=d.wav\n"
                            "<global>\n"
                            "<region> sample=e.wav\n");
    ASSERT_EQ (doc.error, "");
    ASSERT_EQ (doc.regions.size(), 5u);
    const auto row = [&] (size_t i) {
        const auto& r = doc.regions[i];
        return std::vector { value (r, "sample"), value (r, "default_path"), value (r, "volume"), value (r, "pan"),
                             value (r, "tune"), value (r, "lokey"), value (r, "hikey") };
    };
    EXPECT_THAT (row (0), ElementsAre ("a.wav", "Samples/", "-5", "20", "5", "10", "(none)"));
    EXPECT_THAT (row (1), ElementsAre ("b.wav", "Samples/", "-4", "20", "5", "10", "(none)"));
    // A new group drops the previous group's opcodes, not the master's.
    EXPECT_THAT (row (2), ElementsAre ("c.wav", "Samples/", "-3", "20", "5", "(none)", "90"));
    EXPECT_THAT (row (3), ElementsAre ("d.wav", "Samples/", "-2", "10", "5", "(none)", "(none)"));
    EXPECT_THAT (row (4), ElementsAre ("e.wav", "Samples/", "-1", "(none)", "(none)", "(none)", "(none)"));
    EXPECT_EQ (doc.regions[2].origin.line, 8);
    EXPECT_EQ (doc.regions[2].opcodes.find ("hikey")->origin.line, 7);
}

TEST (SfzParser, EachOpcodeInForceIsListedOnceWithTheNearestSetting)
{
    const auto doc = parse ("<control> b=control d=control\n<global> a=global b=global\n<master> c=master\n"
                            "<group> a=group e=group\n<region> e=region f=region\n<group> z=later\n<region>");
    ASSERT_EQ (doc.regions.size(), 2u);
    const std::vector<std::vector<std::string>> expected {
        { "a=group", "b=global", "c=master", "d=control", "e=region", "f=region" },
        { "a=global", "b=global", "c=master", "d=control", "z=later" },   // the first region's group is not the second's
    };
    for (size_t r = 0; r < expected.size(); ++r)
    {
        std::vector<std::string> listed;
        doc.regions[r].opcodes.forEach ([&] (const std::string& name, const sfz::Setting& setting) { listed.push_back (name + "=" + setting.value); });
        EXPECT_EQ (listed, expected[r]) << "region " << r;
    }
}

TEST (SfzParser, ValuesCommentsAndDefines)
{
    const auto doc = parse ("// a comment <region> sample=no.wav\n"
                            "#define $DIR Piano Samples\n"
                            "#define $LO 40\n"
                            "#define $LOUD $LO  // not expanded again later\n"
                            "/* a comment\n over <region> lines */ <region> sample=$DIR\\Soft Hit 1.WAV lokey=$LO hikey=$LOW\n"
                            "<region>sample=x y.wav// comment\n"
                            "<region> sample = spaced.wav\ttune=3 <region>pan=-5");
    ASSERT_EQ (doc.error, "");
    ASSERT_EQ (doc.regions.size(), 4u);
    EXPECT_EQ (value (doc.regions[0], "sample"), "Piano Samples\\Soft Hit 1.WAV");
    EXPECT_EQ (value (doc.regions[0], "lokey"), "40");
    EXPECT_EQ (value (doc.regions[0], "hikey"), "40W");   // $LO is the longest name defined that matches
    EXPECT_EQ (value (doc.regions[1], "sample"), "x y.wav");
    EXPECT_EQ (value (doc.regions[3], "pan"), "-5");
    EXPECT_EQ (doc.regions[0].origin.line, 6);
}

TEST (SfzParser, DefinesNamingEachOtherCannotLoop)
{
    const auto doc = parse ("#define $A $B\n#define $B $A\n<region> sample=$A$B.wav");
    ASSERT_EQ (doc.error, "");
    EXPECT_EQ (value (doc.regions.at (0), "sample"), "$B$B.wav");
}

TEST (SfzParser, SyntaxErrorsNameFileLineAndColumn)
{
    const std::vector<std::pair<std::string, std::string>> cases {
        { "<region> sample=a.wav\n  lokey 60", "Main.sfz:2:3: syntax error: 'lokey' is not followed by '='" },
        { "<region\nsample=a.wav", "Main.sfz:1:1: syntax error: header not closed with '>'" },
        { "<group>\n /* open", "Main.sfz:2:2: syntax error: comment not closed" },
        { "<region> =5", "Main.sfz:1:10: syntax error: unexpected '='" },
        { "#include Other.sfz", "Main.sfz:1:1: syntax error: #include wants a \"file\"" },
        { "#define NAME 5", "Main.sfz:1:1: syntax error: #define wants $NAME and a value" },
        { "#pragma x", "Main.sfz:1:1: syntax error: unknown directive #pragma" },
        { "<region> sample=a.wav\n#include \"Absent.sfz\"", "Main.sfz:2:1: cannot read the included file Absent.sfz" },
        { "#include \"Bad.sfz\"", "Bad.sfz:2:1: syntax error: unexpected '>'" },
    };
    for (const auto& [text, error] : cases)
    {
        const auto doc = parse (text, { { "Bad.sfz", "<group>\n>" } });
        EXPECT_EQ (doc.error, error) << text;
        EXPECT_TRUE (doc.regions.empty()) << text;
    }
}

TEST (SfzParser, IncludesShareTheHeadersAndTheirLoopsAreWarnedAndSkipped)
{
    const std::map<std::string, std::string> files {
        { "Keys/Body.sfz", "lokey=30 <region> sample=body.wav\n#include \"Main.sfz\"\n#include \"Keys/Body.sfz\"" },
        { "Main.sfz", "<region> sample=again.wav" },
        { "../Shared.sfz", "<region> sample=shared.wav" },
    };
    const auto doc = parse ("<group> volume=-6\n#include \"Keys\\Body.sfz\"\n#include \"../Shared.sfz\"\n<curve> v000=0\n<region> sample=z.wav", files);
    ASSERT_EQ (doc.error, "");
    ASSERT_EQ (doc.regions.size(), 4u);
    EXPECT_EQ (value (doc.regions[0], "sample"), "body.wav");
    EXPECT_EQ (value (doc.regions[0], "lokey"), "30");    // the included text goes on in the group it is included in
    EXPECT_EQ (value (doc.regions[0], "volume"), "-6");
    EXPECT_EQ (doc.regions[0].origin.file, "Keys/Body.sfz");
    EXPECT_EQ (value (doc.regions[1], "sample"), "again.wav");   // the main file's name included once is no loop of paths
    EXPECT_EQ (value (doc.regions[2], "sample"), "shared.wav");
    EXPECT_THAT (doc.warnings, ElementsAre ("Keys/Body.sfz:3: #include \"Keys/Body.sfz\" includes itself, skipped",
                                            "Main.sfz:3: #include \"../Shared.sfz\" lies outside the library's folder",
                                            "Main.sfz:4: unknown header <curve>, skipped with its opcodes"));
}

TEST (SfzParser, AFileIncludingItselfStopsAtTheDepthLimit)
{
    // Each level names the file differently, so only the depth limit ends it.
    std::map<std::string, std::string> files;
    std::string path = "x.sfz";
    for (int i = 0; i < 40; ++i, path = "a/../" + path)
        files[path] = "<region> sample=s.wav\n#include \"a/../" + path + "\"";
    const auto doc = parse ("#include \"x.sfz\"", files);
    ASSERT_EQ (doc.error, "");
    EXPECT_LT (doc.regions.size(), static_cast<size_t> (sfz::maxIncludeDepth));
}

TEST (SfzParser, RefusesTextsThatMultiplyThemselves)
{
    // Four files, each including every other one ten times: 10^4 x 4! files to read.
    std::string bomb;
    for (int i = 0; i < 10; ++i)
        bomb += "#include \"a.sfz\"\n#include \"b.sfz\"\n#include \"c.sfz\"\n#include \"d.sfz\"\n";
    const auto doc = parse (bomb, { { "a.sfz", bomb }, { "b.sfz", bomb }, { "c.sfz", bomb }, { "d.sfz", bomb } });
    EXPECT_THAT (doc.error, HasSubstr (": more than 1000 #include directives followed"));

    std::string defines = "#define $A aaaaaaaaaa\n";
    for (char c = 'B'; c <= 'Z'; ++c)
        defines += std::string ("#define $") + c + " $" + static_cast<char> (c - 1) + "$" + static_cast<char> (c - 1) + "\n";
    EXPECT_EQ (parse (defines).error, "Main.sfz:14:1: #define $N grows longer than 65536 characters");
}

TEST (SfzParser, RefusesMoreRegionsThanTheCap)
{
    std::string text;
    for (size_t i = 0; i <= sfz::maxRegions; ++i)
        text += "<region>sample=a.wav\n";
    const auto doc = parse (text);
    EXPECT_THAT (doc.error, HasSubstr ("more than 20000 regions"));
    EXPECT_TRUE (doc.regions.empty());
}

TEST (SfzParser, KeysFromNumbersAndNoteNames)
{
    const std::vector<std::pair<std::string, std::optional<int>>> cases {
        { "60", 60 }, { "0", 0 }, { "127", 127 }, { "128", std::nullopt }, { "-1", std::nullopt },
        { "c4", 60 }, { "C4", 60 }, { "c#4", 61 }, { "db3", 49 }, { "a4", 69 }, { "b3", 59 }, { "bb3", 58 },
        { "c-1", 0 }, { "g9", 127 }, { "g#9", std::nullopt }, { "h4", std::nullopt }, { "c", std::nullopt },
        { "c44", std::nullopt }, { "", std::nullopt }, { "6x", std::nullopt },
    };
    for (const auto& [text, key] : cases)
        EXPECT_EQ (sfz::parseKey (text), key) << text;
}
