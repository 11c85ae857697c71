#include "instrument/NSamplePath.h"

#include "platform/NPathLookup.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace
{
constexpr const char* separators = "/\\";

std::string withSlashes (std::string path)
{
    std::replace (path.begin(), path.end(), '\\', '/');
    return path;
}
} // namespace

bool isAbsoluteWindowsReference (const std::string& reference)
{
    return (! reference.empty() && reference.front() == '\\') || (reference.size() > 1 && reference[1] == ':');
}

std::string resolveSamplePath (const std::string& reference, const std::string& instrumentPath)
{
    const size_t folderEnd = instrumentPath.find_last_of (separators);
    if (reference.empty() || instrumentPath.starts_with (".") || folderEnd == std::string::npos
        || isAbsoluteWindowsReference (reference))
        return withSlashes (reference);

    std::string relative = withSlashes (reference);
    int steps = 0;
    size_t lastStepEnd = 0;
    for (size_t found = relative.find ("../"); found != std::string::npos; found = relative.find ("../", lastStepEnd))
    {
        ++steps;
        lastStepEnd = found + 3;
    }
    relative.erase (0, lastStepEnd);

    std::string folder = instrumentPath.substr (0, folderEnd);
    for (; steps > 0; --steps)
    {
        const size_t cut = folder.find_last_of (separators);
        if (cut == std::string::npos)
            break;
        folder.resize (cut);
    }
    return withSlashes (folder) + "/" + relative;
}

std::string absoluteInstrumentPath (const std::string& instrumentPath)
{
    if (instrumentPath.empty())
        return instrumentPath;
    std::error_code unknownCurrentFolder;
    const auto absolute = std::filesystem::absolute (instrumentPath, unknownCurrentFolder);
    return unknownCurrentFolder ? instrumentPath : absolute.lexically_normal().string();
}

std::string findSampleFile (const std::string& reference, const std::string& instrumentPath)
{
    NPathLookup lookup;
    return findSampleFile (reference, instrumentPath, lookup);
}

std::string findSampleFile (const std::string& reference, const std::string& instrumentPath, NPathLookup& lookup)
{
    if (isAbsoluteWindowsReference (reference))
        return {};
    return lookup.find (resolveSamplePath (reference, instrumentPath));
}
