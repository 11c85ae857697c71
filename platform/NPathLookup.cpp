#include "platform/NPathLookup.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace
{
char lowerAscii (char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c;
}

bool equalIgnoringCase (std::string_view a, std::string_view b)
{
    return std::ranges::equal (a, b, [] (char x, char y) { return lowerAscii (x) == lowerAscii (y); });
}

bool exists (const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists (path, error);
}

// The name in folder that equals part when case is ignored; the first in byte order.
std::optional<std::string> matchInFolder (const std::string& folder, std::string_view part)
{
    std::error_code error;
    std::optional<std::string> best;
    for (std::filesystem::directory_iterator entry (folder, error), end; ! error && entry != end;
         entry.increment (error))
    {
        std::string name = entry->path().filename().string();
        if (equalIgnoringCase (name, part) && (! best || name < *best))
            best = std::move (name);
    }
    return best;
}
} // namespace

std::string findPathIgnoringCase (const std::string& path)
{
    if (path.empty() || exists (path))
        return path;

    std::string found = path.front() == '/' ? "/" : "";
    size_t start = 0;
    while (start <= path.size())
    {
        const size_t end = std::min (path.find ('/', start), path.size());
        const std::string_view part = std::string_view (path).substr (start, end - start);
        start = end + 1;
        if (part.empty())
            continue;

        const std::string folder = found.empty() ? "." : found;
        if (! found.empty() && found.back() != '/')
            found += '/';
        if (part == "." || part == ".." || exists (found + std::string (part)))
            found += part;
        else if (const auto name = matchInFolder (folder, part))
            found += *name;
        else
            return {};
    }
    return exists (found) ? found : std::string();
}
