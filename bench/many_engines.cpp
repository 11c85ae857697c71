// Many engines in one process share the one streaming thread, as many instances of the
// plug-in in one host do (bench/disk.sh):
//   nsp_many_engines INSTRUMENT.nse ENGINES NOTES SECONDS BLOCK
// ENGINES engines each load the instrument and hold NOTES notes for SECONDS seconds, all
// rendered one after the other in every block of BLOCK frames at 48 kHz, paced at real-time
// priority as a host's audio callback would render them. Engine e plays its notes in its
// own velocity layer, so the engines stream different files. Prints the late blocks, the
// stream underruns of all engines and the block-time percentiles.

#include "tools/render/NAudioThreadPriority.h"
#include "tools/render/NBlockTimer.h"
#include "tools/render/NEngineTarget.h"
#include "tools/render/NPacedTarget.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace
{
constexpr uint32_t sampleRate = 48000;

bool parseCount (std::string_view text, int& value)
{
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value > 0;
}

// Every engine's blocks rendered in turn into one scratch output, each with its own notes.
class EnginesInTurn final : public NRenderTarget
{
public:
    explicit EnginesInTurn (std::vector<std::unique_ptr<NEngineTarget>>& all) : engines (all) {}

    int channelCount() const override { return NEngineTarget::outputChannels; }

    void renderBlock (const std::vector<NBlockEvent>& events, float* const* outputs, int frames) override
    {
        for (size_t e = 0; e < engines.size(); ++e)
            engines[e]->renderBlock (blockEvents.empty() ? events : blockEvents[e], outputs, frames);
        blockEvents.clear();
    }

    std::optional<uint64_t> streamUnderruns() const override
    {
        uint64_t sum = 0;
        for (const auto& engine : engines)
            sum += engine->streamUnderruns().value_or (0);
        return sum;
    }

    std::vector<std::vector<NBlockEvent>> blockEvents;   // the next block's events per engine

private:
    std::vector<std::unique_ptr<NEngineTarget>>& engines;
};

std::vector<NBlockEvent> notesOf (int engine, int notes, uint8_t status)
{
    std::vector<NBlockEvent> events;
    for (int i = 0; i < notes; ++i)
    {
        const auto channel = static_cast<uint8_t> (i / 88);
        const auto velocity = static_cast<uint8_t> (1 + (engine * 37 + i * 5) % 127);
        events.push_back ({ 0, static_cast<uint8_t> (status | channel), static_cast<uint8_t> (21 + i % 88), velocity });
    }
    return events;
}
} // namespace

int main (int argc, char** argv)
{
    int engineCount = 0, notes = 0, seconds = 0, block = 0;
    if (argc != 6 || ! parseCount (argv[2], engineCount) || ! parseCount (argv[3], notes) || ! parseCount (argv[4], seconds)
        || ! parseCount (argv[5], block) || notes > 88 * 9)
    {
        std::fprintf (stderr, "usage: nsp_many_engines INSTRUMENT.nse ENGINES NOTES SECONDS BLOCK\n");
        return 2;
    }

    std::vector<std::unique_ptr<NEngineTarget>> engines;
    for (int e = 0; e < engineCount; ++e)
    {
        engines.push_back (std::make_unique<NEngineTarget> (sampleRate, NStreamFills::streamingThreadOnly));
        std::string error;
        if (! engines.back()->load (argv[1], error))
        {
            std::fprintf (stderr, "nsp_many_engines: %s\n", error.c_str());
            return 1;
        }
    }

    std::string reason;
    if (! scheduleAsAudioThread (reason))
        std::fprintf (stderr, "nsp_many_engines: not at real-time priority (%s)\n", reason.c_str());

    EnginesInTurn all (engines);
    const auto blocks = static_cast<size_t> (seconds) * sampleRate / static_cast<size_t> (block);
    NBlockTimer timer (all, blocks + 1);
    NPacedTarget paced (timer, sampleRate);
    std::vector<std::vector<float>> channels (NEngineTarget::outputChannels, std::vector<float> (static_cast<size_t> (block)));
    std::vector<float*> outputs;
    for (auto& channel : channels)
        outputs.push_back (channel.data());

    const std::vector<NBlockEvent> none;
    for (size_t b = 0; b <= blocks; ++b)
    {
        if (b == 0 || b == blocks)
            for (int e = 0; e < engineCount; ++e)
                all.blockEvents.push_back (notesOf (e, notes, b == 0 ? 0x90 : 0x80));
        paced.renderBlock (none, outputs.data(), block);
    }

    const double period = 1e9 * block / sampleRate;
    const NBlockTimeSummary summary = summarizeBlockTimes (timer.nanoseconds(), period);
    std::printf ("%d engines x %d notes, %d-frame blocks: %llu late blocks, %llu stream underruns; block time over the period: "
                 "median %.4f, 99th percentile %.4f, 99.9th percentile %.4f, maximum %.4f\n",
                 engineCount, notes, block, static_cast<unsigned long long> (paced.lateBlocks()),
                 static_cast<unsigned long long> (all.streamUnderruns().value_or (0)), summary.median, summary.percentile99,
                 summary.percentile999, summary.maximum);
    return 0;
}
