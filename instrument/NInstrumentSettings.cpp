#include "instrument/NInstrumentSettings.h"

#include "instrument/NSettingsField.h"

namespace
{
int32_t withinOrDefault (int32_t value, int32_t low, int32_t high, int32_t fallback)
{
    return value >= low && value <= high ? value : fallback;
}
}

int32_t usableVoiceCount (const NInstrumentSettings& settings)
{
    return withinOrDefault (loadField (settings.voiceCount), 1, 256, 32);
}

int32_t usableStreamBufferFrames (const NInstrumentSettings& settings)
{
    return withinOrDefault (loadField (settings.streamBufferFrames), 64, 441000, 44100);
}
