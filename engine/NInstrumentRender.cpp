#include "engine/NInstrument.h"

#include <algorithm>

void NInstrument::render (float* const* outputs, int channelCount, int sampleCount)
{
    if (outputs != nullptr && sampleCount > 0)
        for (int channel = 0; channel < channelCount; ++channel)
            if (outputs[channel] != nullptr)
                std::fill_n (outputs[channel], sampleCount, 0.0f);

    if (isBusy() || sampleCount <= 0)
        return;

    const auto lastSample = static_cast<uint32_t> (sampleCount - 1);
    for (uint32_t sample = 0; sample <= lastSample; ++sample)
        processEvents (sample, sample == lastSample);
}
