#include "tools/render/NRenderLoop.h"

#include <algorithm>
#include <cmath>

namespace
{
uint64_t lastFrameOf (const NSong& song, const NRenderSettings& settings)
{
    return song.endFrame + static_cast<uint64_t> (settings.longestTailSeconds * settings.sampleRate);
}
} // namespace

uint64_t mostBlocksOf (const NSong& song, const NRenderSettings& settings)
{
    const uint64_t block = std::max<uint32_t> (settings.blockFrames, 1);
    return (lastFrameOf (song, settings) + block - 1) / block + 1;
}

NRenderResult renderSong (NRenderTarget& target, const NSong& song, const NRenderSettings& settings, NWavWriter& writer,
                          const NRenderProgress& progress)
{
    NRenderResult result;
    const int channels = target.channelCount();
    std::vector<const float*> written;
    std::vector<std::vector<float>> buffers (static_cast<size_t> (std::max (channels, 0)),
                                             std::vector<float> (settings.blockFrames));
    std::vector<float*> outputs;
    for (auto& buffer : buffers)
        outputs.push_back (buffer.data());
    for (const int pair : settings.pairs)
    {
        if (pair < 0 || 2 * pair + 1 >= channels)
        {
            result.error = "output pair " + std::to_string (pair + 1) + " is not among the " + std::to_string (channels / 2)
                           + " pairs the instrument renders";
            return result;
        }
        written.push_back (outputs[static_cast<size_t> (2 * pair)]);
        written.push_back (outputs[static_cast<size_t> (2 * pair + 1)]);
    }

    const auto silenceFrames = static_cast<uint64_t> (std::ceil (settings.silenceSeconds * settings.sampleRate));
    const uint64_t lastFrame = lastFrameOf (song, settings);
    NBlockSchedule schedule (song.events);
    std::vector<NBlockEvent> events;
    uint64_t silentRun = 0;

    while (true)
    {
        schedule.eventsOfBlock (result.frames, settings.blockFrames, events);
        const int frames = static_cast<int> (settings.blockFrames);
        target.renderBlock (events, outputs.data(), frames);

        for (int f = 0; f < frames; ++f)
        {
            float loudest = 0.0f;
            for (const float* channel : written)
                loudest = std::max (loudest, std::abs (channel[f]));
            result.peak = std::max (result.peak, loudest);
            silentRun = loudest < settings.silenceLevel ? silentRun + 1 : 0;
        }
        if (! writer.write (written.data(), frames, result.error))
            return result;
        result.frames += static_cast<uint64_t> (frames);
        if (progress)
            progress (result.frames, song.endFrame);

        if (result.frames < song.endFrame || ! schedule.finished())
            continue;
        if (silentRun >= silenceFrames)
            break;
        if (result.frames >= lastFrame)
        {
            result.tailCut = true;
            break;
        }
    }
    result.rendered = true;
    return result;
}
