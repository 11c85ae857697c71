#pragma once

#include <map>
#include <string>

// Any thread; blocks on I/O; allocates. Finds a file or folder by a path whose letter case
// may differ from the names on disk, as paths written on a case-insensitive file system do.
// The path itself when it exists; otherwise each part, folder by folder, matched to the
// name in its folder that equals it when ASCII letter case is ignored (the first such name
// in byte order, so the answer does not depend on the order the folder lists). Empty when
// some part has no match. Parts are separated by "/"; "." and ".." are kept as they are,
// doubled separators count as one.
std::string findPathIgnoringCase (const std::string& path);

// The same lookups, each folder listed once for all of them: one instrument read looks up
// every sample, often thousands in one folder, and listing the folder for each made the
// read grow with the samples times the folder's files. A folder's listing is taken the
// first time a part is matched in it, so names added to it later are not matched: keep one
// object for one read. The caller's own; not shared between threads.
class NPathLookup
{
public:
    // Blocks on I/O; allocates. As findPathIgnoringCase.
    std::string find (const std::string& path);

private:
    // The names of a folder by their lower-case form, each the first in byte order.
    using Listing = std::map<std::string, std::string, std::less<>>;
    const Listing& listingOf (const std::string& folder);

    std::map<std::string, Listing, std::less<>> listings;
};
