#include "platform/NPathLookup.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace
{
char lowerAscii (char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c;
}

std::string lowerAscii (std::string_view text)
{
    std::string lower (text);
    for (char& c : lower)
        c = lowerAscii (c);
    return lower;
}

bool exists (const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists (path, error);
}
} // namespace

std::string findPathIgnoringCase (const std::string& path)
{
    return NPathLookup().find (path);
}

const NPathLookup::Listing& NPathLookup::listingOf (const std::string& folder)
{
    if (const auto listed = listings.find (folder); listed != listings.end())
        return listed->second;

    Listing names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry (folder, error), end; ! error && entry != end;
         entry.increment (error))
    {
        std::string name = entry->path().filename().string();
        auto [stored, added] = names.try_emplace (lowerAscii (name), name);
        if (! added && name < stored->second)
            stored->second = std::move (name);
    }
    return listings.emplace (folder, std::move (names)).first->second;
}

std::string NPathLookup::find (const std::string& path)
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
        else
        {
            const Listing& names = listingOf (folder);
            const auto name = names.find (lowerAscii (part));
            if (name == names.end())
                return {};
            found += name->second;
        }
    }
    return exists (found) ? found : std::string();
}
