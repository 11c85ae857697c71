#include "platform/NFile.h"

#include "NamedPipes.h"
#include "RiffBuilder.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <fcntl.h>

TEST (NFile, OpensUtf8PathsOfAnyLengthForReading)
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

// A named pipe with no writer once held the opening thread for ever; what is not a regular
// file is now refused at once, and every refusal says why.
TEST (NFile, RefusesWhatIsNotARegularFileAtOnceAndSaysWhy)
{
    TempFolder temp;
    ASSERT_TRUE (riff::writeFile (temp.file ("plain.wav"), { 'R', 'I', 'F', 'F' }));
    std::filesystem::create_directories (temp.file ("folder"));
    ASSERT_TRUE (nsetest::makeNamedPipe (temp.file ("pipe.wav")));
    struct Case
    {
        const char* name;
        std::string path;
        std::string reason;
        bool missing;
    };
    const Case cases[] {
        { "regular file", temp.file ("plain.wav").string(), "", false },
        { "named pipe", temp.file ("pipe.wav").string(), "not a regular file", false },
        { "device", "/dev/null", "not a regular file", false },
        { "folder", temp.file ("folder").string(), "is a directory", false },
        { "nothing there", temp.file ("missing.wav").string(), "no such file or directory", true },
        { "a file as folder on the way", temp.file ("plain.wav/x.wav").string(), "not a directory", true },
        { "empty path", "", "no such file or directory", true },
    };
    const nsetest::PipeWatchdog watchdog ({ temp.file ("pipe.wav") });
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NOpenFailure failure;
        failure.notRegularFile = true;   // left from an earlier open: each open says afresh
        const NFile file = openFileUtf8 (c.path, failure);
        EXPECT_EQ (file != nullptr, c.reason.empty());
        EXPECT_EQ (failure.reason(), c.reason);
        EXPECT_EQ (failure.isMissing(), c.missing);
        EXPECT_EQ (unreadableReason (c.path), c.missing ? "" : c.reason) << "a missing file is not an unreadable one";
    }
    EXPECT_FALSE (watchdog.fired()) << "an open waited on the pipe";
}

TEST (NFile, ARegularFileOpensForBlockingReads)
{
    TempFolder temp;
    ASSERT_TRUE (riff::writeFile (temp.file ("plain.wav"), { 'R', 'I', 'F', 'F' }));
    const NFile file = openFileUtf8 (temp.file ("plain.wav").string());
    ASSERT_NE (file, nullptr);
    EXPECT_EQ (fcntl (fileno (file.get()), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE (fcntl (fileno (file.get()), F_GETFD) & FD_CLOEXEC, 0) << "not handed to programs started meanwhile";
}
