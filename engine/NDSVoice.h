#pragma once

#include "engine/NVoice.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

// A voice that plays its zone's preload and then two stream buffers ("halves") of its
// own, which the streaming thread refills from the sound file while the other half plays.
class NDSVoice : public NVoice
{
public:
    // Loader or message thread; allocates. Both halves hold halfFrames frames of two
    // channels, as 16-bit integers or as floats, zero-filled.
    NDSVoice (int32_t halfFrames, bool sixteenBitHalves);

    int32_t halfFrameCount() const { return halfFrames; }

    // The interleaved values of half 0 or 1 in the voice's sample format; the span of the
    // other format is empty. Audio thread, or the streaming thread for a handed-back half.
    std::span<const int16_t> int16Half (int half) const;
    std::span<const float> floatHalf (int half) const;

private:
    const int32_t halfFrames;
    double streamPosition = 0.0;
    int64_t filePosition = 0;
    int32_t currentHalf = -1;
    std::unique_ptr<float[]> floatHalves[2];
    std::unique_ptr<int16_t[]> int16Halves[2];
    int32_t pendingRequests = 0;
    int32_t request = -1;
    std::mutex voiceMutex;   // guards pendingRequests, request, filePosition and the fills
};
