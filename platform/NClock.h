#pragma once

#include <functional>

namespace nsp
{
// A millisecond tick. Engines take one so that tests and offline renderers can drive
// event times exactly; the default is the monotonic clock.
using MillisecondClock = std::function<double()>;

// Any thread, no allocation. Milliseconds of the monotonic clock since an arbitrary origin.
double monotonicMilliseconds();
}
