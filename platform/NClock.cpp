#include "platform/NClock.h"

#include <chrono>

namespace nsp
{
double monotonicMilliseconds()
{
    const auto sinceOrigin = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double, std::milli> (sinceOrigin).count();
}
}
