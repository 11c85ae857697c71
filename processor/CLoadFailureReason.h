#pragma once

#include <string>

// [loader; allocates, reads disk] Why the engine refused the instrument file at path (the
// file system's bytes), as far as the file shows it: the engine's read tells only that it
// failed. "no such file", "cannot be read: " and why ("permission denied", "not a regular
// file"), "not an instrument file" (wrong magic or header), or "damaged" (a header that
// reads, records that do not).
std::string loadFailureReason (const std::string& path);
