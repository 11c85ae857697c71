#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace importer
{
// The files and folders one import writes, kept out of the way until the whole import has
// been written: each file is written under a hidden name beside its place and every one is
// moved into place by commit, so an import that fails leaves a library as it was, a file
// it would have replaced included. Whatever was not committed is removed with the object:
// the files written and the folders made (those still empty), never anything that was
// there before. One thread; blocks on I/O; allocates.
class StagedFiles
{
public:
    StagedFiles() = default;
    ~StagedFiles();
    StagedFiles (const StagedFiles&) = delete;
    StagedFiles& operator= (const StagedFiles&) = delete;

    // Makes folder and those of its parents that are missing. False, with the reason naming
    // the folder, when it cannot.
    bool makeFolder (const std::filesystem::path& folder, std::string& error);

    // Where to write the file that is to be at target once the import is complete: a name
    // beside target that nothing uses.
    std::filesystem::path stage (const std::filesystem::path& target);

    // Moves every staged file to its place. False, with the reason naming the file, when one
    // cannot be moved: a folder in the place of one is found before any file moves; a file
    // to be replaced is first linked (or copied) under a hidden name, so should a move fail
    // later, every file already moved is taken back and each one it replaced returns.
    bool commit (std::string& error);

    // message with every hidden name of a staged file replaced by the place it is written for.
    std::string placesIn (const std::string& message) const;

private:
    void removeAll();
    bool keepWhatIsReplaced (std::string& error);
    std::filesystem::path hiddenBeside (const std::filesystem::path& target, const std::string& ending) const;

    struct Staged
    {
        std::filesystem::path written, target;
        std::filesystem::path kept;   // the file target held before, under a hidden name
        bool placed = false;          // moved to target by commit
    };
    std::vector<Staged> files;
    std::vector<std::filesystem::path> folders;   // made by this import, parents first
    bool committed = false;
};

// "cannot <verb> <path>: <the text of errno number>", or without the text when number is 0.
std::string failureText (const std::string& verb, const std::filesystem::path& path, int number);
} // namespace importer
