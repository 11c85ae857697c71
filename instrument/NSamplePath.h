#pragma once

#include <string>

class NPathLookup;

// Sample references of instrument files with external samples are paths relative to the
// instrument file's folder, mostly written on Windows: "\" and "/" both separate folders,
// each "..\" steps up one folder, and a reference that starts with "\" or has ":" as its
// second character is an absolute Windows path. Paths that come out of here use "/".

// [any; allocates] The path a reference names next to the instrument file at
// instrumentPath, with "/" separators:
// - an empty reference stays empty;
// - an absolute Windows reference, or any reference of an instrument path that starts with
//   "." or has no folder part (a path relative to the current folder), is kept as it is;
// - otherwise the reference goes after the instrument's folder (the path up to its last
//   "/" or "\"), stepped up one folder for every "../" in the reference, the reference cut
//   to what follows the last of them. Stepping stops at the outermost folder.
std::string resolveSamplePath (const std::string& reference, const std::string& instrumentPath);

// [any; allocates] The instrument path that references are resolved against: absolute,
// a relative path taken from the current folder, and without "." or ".." folders. The
// resolution counts folders of the path as written, so a path relative to the current
// folder would lose the folders that its references step up into.
std::string absoluteInstrumentPath (const std::string& instrumentPath);

// [any] Whether a reference is an absolute path on Windows, which names no file here.
bool isAbsoluteWindowsReference (const std::string& reference);

// [any; allocates, reads disk] Lists folders. The file to open for a reference: its
// resolved path when that exists, else the file found when letter case is ignored folder
// by folder, else empty. Absolute Windows references are never looked for.
std::string findSampleFile (const std::string& reference, const std::string& instrumentPath);
// [any; allocates, reads disk] The same, each folder listed once for all the lookups made
// through lookup: for a reader that finds many samples.
std::string findSampleFile (const std::string& reference, const std::string& instrumentPath, NPathLookup& lookup);
