#include "platform/ProcessLimits.h"

#include <algorithm>
#include <limits>
#include <sys/resource.h>

namespace nsp
{
namespace
{
int64_t asCount (rlim_t limit)
{
    if (limit == RLIM_INFINITY || limit > static_cast<rlim_t> (std::numeric_limits<int64_t>::max()))
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t> (limit);
}
}

int64_t raiseOpenFileLimit (int minimum)
{
    rlimit limits {};
    if (getrlimit (RLIMIT_NOFILE, &limits) != 0)
        return -1;

    const auto wanted = static_cast<rlim_t> (std::max (minimum, 0));
    if (limits.rlim_cur != RLIM_INFINITY && limits.rlim_cur < wanted)
    {
        rlimit raised = limits;
        raised.rlim_cur = limits.rlim_max == RLIM_INFINITY ? wanted : std::min (wanted, limits.rlim_max);
        if (setrlimit (RLIMIT_NOFILE, &raised) == 0)
            limits = raised;
    }
    return asCount (limits.rlim_cur);
}
}
