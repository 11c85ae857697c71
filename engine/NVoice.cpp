#include "engine/NVoice.h"

void NVoice::release()
{
    if (isActive())
        releasing = true;
}

void NVoice::kill()
{
    if (isActive())
    {
        killed = true;
        releasing = true;
    }
}

void NVoice::finish()
{
    active.store (false, std::memory_order_relaxed);
    killed = false;
    stealing = false;
}

void NVoice::cancelPending()
{
    stealing = false;
    pendingZone = nullptr;
}
