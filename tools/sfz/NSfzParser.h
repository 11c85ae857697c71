#pragma once

#include "NSfzDocument.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace sfz
{
// Limits that keep any input, however large or self-referencing, finite.
constexpr int maxIncludeDepth = 16;
constexpr int maxIncludes = 1000;             // #include directives followed in all
constexpr size_t maxRegions = 20000;
constexpr size_t maxFileBytes = 16 * 1024 * 1024;
constexpr size_t maxExpandedBytes = 65536;    // of a value once its $NAMEs are replaced

// The text of a file, or none when it cannot be read (or is over maxFileBytes).
using FileReader = std::function<std::optional<std::string> (const std::filesystem::path&)>;

// Parses SFZ text. #include paths are taken relative to root (the folder of the main file,
// as SFZ players do); reader supplies the included files. name is how errors and warnings
// call the main text. Syntax errors name file, line and column and refuse the whole text;
// unknown headers, include loops and paths leaving root are warnings.
Document parseSfz (const std::string& text, const std::string& name, const std::filesystem::path& root, const FileReader& reader);

// Reads and parses the SFZ file at path, with its includes from disk.
Document parseSfzFile (const std::filesystem::path& path);

// A key from a number (0 to 127) or a note name such as c4, c#4 or db3, with c4 = 60 and
// c-1 = 0; none for anything else.
std::optional<int> parseKey (const std::string& text);

// True when path, made absolute against root and normalised, lies outside root.
bool leavesRoot (const std::filesystem::path& path, const std::filesystem::path& root);
} // namespace sfz
