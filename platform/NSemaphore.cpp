#include "platform/NSemaphore.h"

#include <algorithm>

namespace nsp
{
NSemaphore::NSemaphore (int initialCount, int maximumCount)
    : value (std::clamp (initialCount, 0, std::max (maximumCount, 0))),
      maximum (std::max (maximumCount, 0))
{
}

bool NSemaphore::release()
{
    {
        std::lock_guard lock (mutex);
        if (value >= maximum)
            return false;
        ++value;
    }
    available.notify_one();
    return true;
}

void NSemaphore::acquire()
{
    std::unique_lock lock (mutex);
    available.wait (lock, [this] { return value > 0; });
    --value;
}

int NSemaphore::count() const
{
    std::lock_guard lock (mutex);
    return value;
}
}
