#include "instrument/NInstrumentSettings.h"

#include "instrument/NSettingsField.h"

#include <algorithm>

namespace
{
int32_t withinOrDefault (int32_t value, int32_t low, int32_t high, int32_t fallback)
{
    return value >= low && value <= high ? value : fallback;
}
}

int32_t usableVoiceCount (const NInstrumentSettings& settings)
{
    const int32_t count = loadField (settings.voiceCount);
    return withinOrDefault (std::min (count, maximumVoiceCount), 1, maximumVoiceCount, 32);
}

int32_t usableStreamBufferFrames (const NInstrumentSettings& settings)
{
    const int32_t frames = withinOrDefault (loadField (settings.streamBufferFrames), 64, 441000, 44100);
    const int64_t sampleBytes = loadField (settings.sixteenBitSamples) != 0 ? 2 : 4;
    const int64_t bytesPerFrame = int64_t { usableVoiceCount (settings) } * 2 * 2 * sampleBytes;
    return static_cast<int32_t> (std::clamp<int64_t> (maximumStreamBufferBytes / bytesPerFrame, 64, frames));
}
