/*
 * Gives a test a directory that lasts as long as one object; check valid() before using file(),
 * since creation can fail.
 */
#pragma once

#include <filesystem>
#include <stdlib.h>
#include <string>
#include <system_error>

// A fresh folder under the system's temporary folder, removed with its contents.
class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp writes the chosen name over the X's in place.
        std::string pattern = (std::filesystem::temp_directory_path() / "nsp-test-XXXXXX").string();
        if (mkdtemp (pattern.data()) != nullptr)
            folder = pattern;
    }

    ~TempFolder()
    {
        // Taking an error code keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (! folder.empty())
            std::filesystem::remove_all (folder, ignored);
    }

    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

    bool valid() const { return ! folder.empty(); }
    std::filesystem::path file (const std::string& name) const { return folder / name; }

private:
    std::filesystem::path folder;
};
