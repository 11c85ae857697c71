#pragma once

#include <functional>

namespace nsp
{
// A source of pseudo-random numbers in 0..RAND_MAX with the C library's semantics.
// Engines take one so that tests can make random picks exact.
using RandomSource = std::function<int()>;

// Any thread. The C library's generator (rand).
int libraryRandom();

// Any thread. Seeds the C library's generator with the calendar time in seconds.
void seedLibraryRandomFromCalendar();
}
