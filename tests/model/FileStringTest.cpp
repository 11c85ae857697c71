#include "instrument/NFileString.h"
#include "platform/NFile.h"

#include "RiffBuilder.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{
struct StringCase
{
    const char* label;
    std::string contents;
    size_t limit;
    std::optional<std::string> expected;
    long positionAfter;   // where the next read starts
};

class FileStringTest : public ::testing::TestWithParam<StringCase>
{
};

TEST_P (FileStringTest, ReadsUpToTheZeroTheLimitOrTheEnd)
{
    const StringCase& c = GetParam();
    TempFolder temp;
    ASSERT_TRUE (riff::writeFile (temp.file ("s"), riff::Bytes (c.contents.begin(), c.contents.end())));
    const NFile file = openFileUtf8 (temp.file ("s").string());
    ASSERT_NE (file, nullptr);

    EXPECT_EQ (readFileString (file.get(), c.limit), c.expected);
    EXPECT_EQ (std::ftell (file.get()), c.positionAfter);
}

const std::string longest (1023, 'n');

INSTANTIATE_TEST_SUITE_P (Strings, FileStringTest, ::testing::Values (
    StringCase { "stopsAtTheZero", std::string ("abc\0def", 7), 1024, "abc", 4 },
    StringCase { "emptyString", std::string ("\0x", 2), 1024, "", 1 },
    StringCase { "longestTextFitsTheLimit", longest + std::string (1, '\0') + "x", 1024, longest, 1024 },
    StringCase { "noZeroWithinTheLimit", longest + "xy", 1024, std::nullopt, 1024 },
    StringCase { "limitOfOneHoldsOnlyTheZero", std::string ("\0", 1), 1, "", 1 },
    StringCase { "limitOfOneRefusesText", "a", 1, std::nullopt, 1 },
    StringCase { "endOfFileEndsTheString", "tail", 1024, "tail", 4 },
    StringCase { "emptyFileGivesEmptyString", "", 1024, "", 0 },
    StringCase { "utf8BytesKept", "Fl\xc3\xbcgel", 1024, "Fl\xc3\xbcgel", 7 }),
    [] (const auto& info) { return std::string (info.param.label); });
} // namespace
