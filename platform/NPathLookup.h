#pragma once

#include <string>

// Any thread; blocks on I/O; allocates. Finds a file or folder by a path whose letter case
// may differ from the names on disk, as paths written on a case-insensitive file system do.
// The path itself when it exists; otherwise each part, folder by folder, matched to the
// name in its folder that equals it when ASCII letter case is ignored (the first such name
// in byte order, so the answer does not depend on the order the folder lists). Empty when
// some part has no match. Parts are separated by "/"; "." and ".." are kept as they are,
// doubled separators count as one.
std::string findPathIgnoringCase (const std::string& path);
