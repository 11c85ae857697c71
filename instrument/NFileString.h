#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

// [any; allocates, reads disk] Allocates no more than the bytes read. Reads a
// zero-terminated string of at most limit bytes, the zero included, one byte at a time.
// The end of the file ends the string. None when the limit is reached without a zero
// byte: the string is longer than its format allows, and the bytes after it cannot be
// trusted.
std::optional<std::string> readFileString (std::FILE* file, size_t limit);
