#include "tools/render/NAudioThreadPriority.h"

#include <pthread.h>
#include <sched.h>

#include <cstring>

bool scheduleAsAudioThread (std::string& reason)
{
    sched_param parameters {};
    parameters.sched_priority = audioThreadPriority;
    const int failure = pthread_setschedparam (pthread_self(), SCHED_FIFO, &parameters);
    if (failure != 0)
        reason = std::strerror (failure);
    return failure == 0;
}
