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
constexpr size_t maxExpandedBytes = 65536;    // of a name, value or path once its $NAMEs are replaced
// Of all the text read, each included file counted as often as it is included, with what
// $NAME replacements add to it: real libraries come to a few megabytes.
constexpr size_t maxTextBytes = 64 * 1024 * 1024;

// The text of a file, or none when it cannot be read (or is over maxFileBytes).
using FileReader = std::function<std::optional<std::string> (const std::filesystem::path&)>;

// Parses SFZ text. #include paths are taken relative to root (the folder of the main file,
// as SFZ players do); reader supplies the included files. name is how errors and warnings
// call the main text. Syntax errors name file, line and column and refuse the whole text; an
// included file's text is quoted in them only once the file has shown an SFZ header or
// directive. Unknown headers, include loops and includes leading outside root (absolute
// paths and links too; they are still read) are warnings.
Document parseSfz (const std::string& text, const std::string& name, const std::filesystem::path& root, const FileReader& reader);

// Reads and parses the SFZ file at path, with its includes from disk.
Document parseSfzFile (const std::filesystem::path& path);

// A key from a number (0 to 127) or a note name such as c4, c#4 or db3, with c4 = 60 and
// c-1 = 0; none for anything else.
std::optional<int> parseKey (const std::string& text);

// True when path, made absolute against root and normalised, lies outside root.
bool leavesRoot (const std::filesystem::path& path, const std::filesystem::path& root);
} // namespace sfz
