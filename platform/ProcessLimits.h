#pragma once

#include <cstdint>

namespace nsp
{
// Any thread, at start-up. Raises the soft limit of open files of the process to at
// least `minimum`, never above the hard limit and never lowering it. Returns the soft
// limit in force afterwards (-1 when it cannot be read; "unlimited" reads as INT64_MAX).
int64_t raiseOpenFileLimit (int minimum);
}
