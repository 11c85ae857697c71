#include "tools/common/NWavFile16.h"

#include "tools/common/NWavWriter.h"

#include <algorithm>

namespace
{
constexpr size_t blockFrames = 4096;
} // namespace

bool writeWave16 (const std::string& path, int channels, uint32_t sampleRate, const std::vector<int16_t>& frames,
                  std::string& error)
{
    NWavWriter writer;
    if (! writer.open (path, channels, sampleRate, NSampleFormat::int16, error))
        return false;

    // A 16-bit value over 32768 is exact as a float and the writer rounds it back to itself,
    // so the samples reach the file unchanged.
    const auto channelCount = static_cast<size_t> (channels);
    std::vector<std::vector<float>> block (channelCount, std::vector<float> (blockFrames));
    std::vector<const float*> blockChannels;
    for (const auto& channel : block)
        blockChannels.push_back (channel.data());
    const size_t frameCount = frames.size() / channelCount;
    bool written = true;
    for (size_t start = 0; written && start < frameCount; start += blockFrames)
    {
        const size_t count = std::min (blockFrames, frameCount - start);
        for (size_t f = 0; f < count; ++f)
            for (size_t c = 0; c < channelCount; ++c)
                block[c][f] = static_cast<float> (frames[(start + f) * channelCount + c]) / 32768.0f;
        written = writer.write (blockChannels.data(), static_cast<int> (count), error);
    }
    if (! written)
    {
        writer.abandon();
        return false;
    }
    return writer.close (error);
}
