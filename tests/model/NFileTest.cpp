#include "platform/NFile.h"

#include "RiffBuilder.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST (NFile, opensUtf8PathsOfAnyLengthForReading)
{
    TempFolder temp;
    const std::string longFolder (200, 'f');
    struct Case
    {
        const char* name;
        std::filesystem::path path;
    };
    const Case cases[] {
        { "plain", temp.file ("plain.wav") },
        { "non-ASCII", temp.file ("Flügel – Ré♯ 音.wav") },
        { "longer than 255 units", temp.file (longFolder) / longFolder / "sample.wav" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::filesystem::create_directories (c.path.parent_path());
        ASSERT_TRUE (riff::writeFile (c.path, { 'R', 'I', 'F', 'F', 1, 2 }));
        NFile file = openFileUtf8 (c.path.string());
        ASSERT_NE (file, nullptr);
        EXPECT_EQ (fileLength (file.get()), 6u);
        ASSERT_TRUE (seekFile (file.get(), 4));
        EXPECT_EQ (std::fgetc (file.get()), 1);
        EXPECT_EQ (tellFile (file.get()), 5u);
        EXPECT_EQ (fileLength (file.get()), 6u);
        EXPECT_EQ (tellFile (file.get()), 5u) << "fileLength keeps the position";
        EXPECT_EQ (std::fputc ('x', file.get()), EOF) << "opened for reading only";
    }
    EXPECT_EQ (openFileUtf8 (temp.file ("missing.wav").string()), nullptr);
    EXPECT_EQ (openFileUtf8 (""), nullptr);
}
