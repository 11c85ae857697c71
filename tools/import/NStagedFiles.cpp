#include "NStagedFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace importer
{
namespace fs = std::filesystem;

StagedFiles::~StagedFiles()
{
    if (! committed)
        removeAll();
}

bool StagedFiles::makeFolder (const fs::path& folder, std::string& error)
{
    std::vector<fs::path> missing;
    std::error_code status;
    for (fs::path p = fs::absolute (folder); ! fs::exists (fs::symlink_status (p, status)) && p != p.parent_path(); p = p.parent_path())
        missing.push_back (p);
    std::reverse (missing.begin(), missing.end());
    for (const auto& p : missing)
    {
        if (::mkdir (p.c_str(), 0777) != 0)
        {
            error = failureText ("make the folder", p, errno);
            return false;
        }
        folders.push_back (p);
    }
    if (! fs::is_directory (folder, status))
    {
        error = failureText ("make the folder", folder, ENOTDIR);
        return false;
    }
    return true;
}

fs::path StagedFiles::stage (const fs::path& target)
{
    const fs::path written = hiddenBeside (target, ".part");
    files.push_back ({ written, target, {} });
    return written;
}

fs::path StagedFiles::hiddenBeside (const fs::path& target, const std::string& ending) const
{
    // Hidden, and named after the process, so that two imports into one folder never meet.
    std::string prefix (1, '.');
    prefix.append (target.filename().string()).append (".").append (std::to_string (::getpid())).append ("-");
    fs::path hidden;
    std::error_code status;
    for (size_t n = files.size();; ++n)
    {
        hidden = target.parent_path() / (prefix + std::to_string (n) + ending);
        if (! fs::exists (fs::symlink_status (hidden, status)))
            return hidden;
    }
}

bool StagedFiles::keepWhatIsReplaced (std::string& error)
{
    std::error_code status;
    for (auto& file : files)
    {
        if (! fs::exists (fs::symlink_status (file.target, status)))
            continue;
        const fs::path kept = hiddenBeside (file.target, ".old");
        // A second name for the file costs nothing; where links are refused, a copy.
        if (::link (file.target.c_str(), kept.c_str()) != 0 && ! fs::copy_file (file.target, kept, status))
        {
            error = failureText ("keep a copy of", file.target, status.value());
            return false;
        }
        file.kept = kept;
    }
    return true;
}

bool StagedFiles::commit (std::string& error)
{
    std::error_code status;
    // A folder in a file's place is the one refusal that can be seen coming; found before any
    // file moves, it leaves every file that was there as it was.
    for (const auto& file : files)
        if (fs::is_directory (fs::symlink_status (file.target, status)))
        {
            error = failureText ("put in place", file.target, EISDIR);
            return false;
        }
    if (! keepWhatIsReplaced (error))
        return false;
    for (auto& file : files)
    {
        if (std::rename (file.written.c_str(), file.target.c_str()) != 0)
        {
            error = failureText ("put in place", file.target, errno);
            return false;
        }
        file.placed = true;
    }
    committed = true;
    for (const auto& file : files)
        if (! file.kept.empty())
            fs::remove (file.kept, status);
    return true;
}

std::string StagedFiles::placesIn (const std::string& message) const
{
    std::string shown = message;
    for (const auto& file : files)
    {
        const std::string hidden = file.written.string(), place = file.target.string();
        std::string replaced;
        size_t from = 0;
        for (size_t at; (at = shown.find (hidden, from)) != std::string::npos; from = at + hidden.size())
            replaced.append (shown, from, at - from).append (place);
        shown = replaced.append (shown, from);
    }
    return shown;
}

void StagedFiles::removeAll()
{
    std::error_code ignored;
    for (const auto& file : files)
    {
        if (! file.placed)
        {
            fs::remove (file.written, ignored);
            if (! file.kept.empty())
                fs::remove (file.kept, ignored);   // its place never changed
        }
        else if (file.kept.empty())
            fs::remove (file.target, ignored);
        else
            std::rename (file.kept.c_str(), file.target.c_str());   // should that fail, the copy stays beside
    }
    // A folder that something else has put a file into meanwhile is not empty and stays.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
        ::rmdir (folder->c_str());
}

std::string failureText (const std::string& verb, const fs::path& path, int number)
{
    return "cannot " + verb + " " + path.string() + (number != 0 ? std::string (": ") + std::strerror (number) : std::string());
}
} // namespace importer
