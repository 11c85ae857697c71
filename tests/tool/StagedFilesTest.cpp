// The staging of an import's files where nsp-tool cannot easily reach it: a file that cannot
// be put in place, a folder that cannot be made.
#include "TempFolder.h"
#include "tools/import/NStagedFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
namespace fs = std::filesystem;

std::string readText (const fs::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return std::string (std::istreambuf_iterator<char> (in), {});
}

TEST (StagedFiles, AFileThatCannotBePutInPlaceUndoesTheWholeImport)
{
    TempFolder folder;
    const fs::path library = folder.file ("Library");
    fs::create_directories (library / "Piano.nse" / "inside");   // a folder where the instrument file goes
    std::ofstream (library / "Old.wav") << "old";
    std::string error;
    {
        importer::StagedFiles files;
        ASSERT_TRUE (files.makeFolder (library / "Piano Samples" / "Soft", error)) << error;
        for (const auto& [target, text] : { std::pair { library / "Piano Samples" / "Soft" / "a.wav", "new a" },
                                            std::pair { library / "Old.wav", "replacement" },
                                            std::pair { library / "Piano.nse", "instrument" } })
            std::ofstream (files.stage (target)) << text;
        EXPECT_FALSE (files.commit (error));
    }
    EXPECT_EQ (error, "cannot put in place " + (library / "Piano.nse").string() + ": " + std::strerror (EISDIR));
    EXPECT_FALSE (fs::exists (library / "Piano Samples")) << "the folders it made, and the file it put there";
    EXPECT_TRUE (fs::is_directory (library / "Piano.nse" / "inside"));
    EXPECT_EQ (readText (library / "Old.wav"), "old") << "the file it would have replaced";
    EXPECT_EQ (std::distance (fs::directory_iterator (library), {}), 2) << "no staged file left";
}

// A move that failed after others had gone through left the files those had replaced
// replaced: an earlier import of the same name was half overwritten.
TEST (StagedFiles, AMoveThatFailsLateBringsBackEveryFileTheEarlierMovesReplaced)
{
    TempFolder folder;
    const fs::path library = folder.file ("Library");
    fs::create_directories (library);
    std::ofstream (library / "a.wav") << "old a";
    std::ofstream (library / "Piano.nse") << "old instrument";
    std::string error;
    {
        importer::StagedFiles files;
        std::ofstream (files.stage (library / "a.wav")) << "new a";
        std::ofstream (files.stage (library / "b.wav")) << "new b";
        const fs::path instrument = files.stage (library / "Piano.nse");
        std::ofstream (instrument) << "new instrument";
        fs::remove (instrument);   // its move fails after the samples have moved
        EXPECT_FALSE (files.commit (error));
    }
    EXPECT_EQ (error, "cannot put in place " + (library / "Piano.nse").string() + ": " + std::strerror (ENOENT));
    EXPECT_EQ (readText (library / "a.wav"), "old a") << "the file the first move replaced";
    EXPECT_EQ (readText (library / "Piano.nse"), "old instrument");
    EXPECT_FALSE (fs::exists (library / "b.wav")) << "a file moved to an empty place";
    EXPECT_EQ (std::distance (fs::directory_iterator (library), {}), 2) << "no staged file or copy left";
}

TEST (StagedFiles, AFolderThatCannotBeMadeIsNamedWithTheReason)
{
    TempFolder folder;
    std::ofstream (folder.file ("Library")) << "a file, not a folder";
    importer::StagedFiles files;
    std::string error;
    EXPECT_FALSE (files.makeFolder (folder.file ("Library") / "Piano Samples", error));
    EXPECT_EQ (error, "cannot make the folder " + (folder.file ("Library") / "Piano Samples").string() + ": " + std::strerror (ENOTDIR));
    EXPECT_EQ (readText (folder.file ("Library")), "a file, not a folder");
}

TEST (StagedFiles, WhatIsCommittedStaysAndNothingStagedIsLeftBeside)
{
    TempFolder folder;
    std::string error;
    {
        importer::StagedFiles files;
        ASSERT_TRUE (files.makeFolder (folder.file ("A") / "B", error)) << error;
        std::ofstream (files.stage (folder.file ("A") / "B" / "x.wav")) << "x";
        ASSERT_TRUE (files.commit (error)) << error;
    }
    EXPECT_EQ (readText (folder.file ("A") / "B" / "x.wav"), "x");
    EXPECT_EQ (std::distance (fs::directory_iterator (folder.file ("A") / "B"), {}), 1);
}

TEST (StagedFiles, AFileReplacedByACompleteImportLeavesNoCopyBehind)
{
    TempFolder folder;
    std::ofstream (folder.file ("x.wav")) << "old";
    std::string error;
    {
        importer::StagedFiles files;
        std::ofstream (files.stage (folder.file ("x.wav"))) << "new";
        ASSERT_TRUE (files.commit (error)) << error;
    }
    EXPECT_EQ (readText (folder.file ("x.wav")), "new");
    EXPECT_EQ (std::distance (fs::directory_iterator (folder.file ("x.wav").parent_path()), {}), 1);
}
} // namespace
