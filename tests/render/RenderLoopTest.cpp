// The render loop over a target that makes a known signal: events dealt to blocks at their
// offsets, the written pairs, the tail after the song and its limit, and the peak.
#include "tools/render/NRenderLoop.h"

#include "RenderTestSupport.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

using namespace rendertest;

namespace
{
// A note-on on channel c holds pair c at velocity / 127 (right side negated); a note-off
// lets it decay by a fixed factor per frame.
class ToneTarget final : public NRenderTarget
{
public:
    explicit ToneTarget (float decayPerFrame = 0.0f) : decay (decayPerFrame) {}

    int channelCount() const override { return 2 * pairs; }

    void renderBlock (const std::vector<NBlockEvent>& events, float* const* outputs, int frames) override
    {
        blocks.push_back ({ rendered, events });
        size_t next = 0;
        for (int f = 0; f < frames; ++f)
        {
            for (; next < events.size() && events[next].offset == static_cast<uint32_t> (f); ++next)
            {
                const int pair = events[next].status & 0x0F;
                const bool on = (events[next].status & 0xF0) == 0x90;
                level[pair] = on ? events[next].data2 / 127.0f : level[pair];
                decaying[pair] = ! on;
            }
            for (int p = 0; p < pairs; ++p)
            {
                outputs[2 * p][f] = level[p];
                outputs[2 * p + 1][f] = -level[p];
                if (decaying[p])
                    level[p] *= decay;
            }
        }
        rendered += static_cast<uint64_t> (frames);
    }

    struct Block
    {
        uint64_t start;
        std::vector<NBlockEvent> events;
    };
    std::vector<Block> blocks;

private:
    static constexpr int pairs = 3;
    float decay;
    float level[pairs] = {};
    bool decaying[pairs] = {};
    uint64_t rendered = 0;
};

NRenderSettings smallSettings (std::vector<int> pairs = { 0 })
{
    NRenderSettings s;
    s.sampleRate = 1000;
    s.blockFrames = 64;
    s.pairs = std::move (pairs);
    s.silenceSeconds = 0.1;
    s.longestTailSeconds = 2.0;
    return s;
}

struct Rendered
{
    NRenderResult result;
    std::optional<Wave> wave;
};

Rendered render (NRenderTarget& target, const NSong& song, const NRenderSettings& settings, const NRenderProgress& progress = {})
{
    TempFolder folder;
    const auto path = folder.file ("out.wav");
    NWavWriter writer;
    std::string error;
    EXPECT_TRUE (writer.open (path.string(), static_cast<int> (2 * settings.pairs.size()), settings.sampleRate, NSampleFormat::float32, error));
    Rendered r { renderSong (target, song, settings, writer, progress), std::nullopt };
    EXPECT_TRUE (writer.close (error));
    r.wave = readWave (path);
    return r;
}

NTimedEvent on (uint64_t frame, int pair, int velocity = 127)
{
    return { frame, static_cast<uint8_t> (0x90 | pair), 60, static_cast<uint8_t> (velocity) };
}

NTimedEvent off (uint64_t frame, int pair)
{
    return { frame, static_cast<uint8_t> (0x80 | pair), 60, 0 };
}

TEST (RenderLoop, DealsEventsToBlocksAtTheirOffsetsInSongOrder)
{
    ToneTarget target;
    const NSong song { { on (0, 0), on (63, 1), off (64, 1), on (100, 2), off (100, 2), off (130, 0) }, 130 };
    render (target, song, smallSettings());
    ASSERT_GE (target.blocks.size(), 3u);
    const std::vector<NBlockEvent> first { { 0, 0x90, 60, 127 }, { 63, 0x91, 60, 127 } };
    const std::vector<NBlockEvent> second { { 0, 0x81, 60, 0 }, { 36, 0x92, 60, 127 }, { 36, 0x82, 60, 0 } };
    const std::vector<NBlockEvent> third { { 2, 0x80, 60, 0 } };
    EXPECT_EQ (target.blocks[0].events, first);
    EXPECT_EQ (target.blocks[1].start, 64u);
    EXPECT_EQ (target.blocks[1].events, second);
    EXPECT_EQ (target.blocks[2].events, third);
    for (size_t b = 3; b < target.blocks.size(); ++b)
        EXPECT_TRUE (target.blocks[b].events.empty());
}

TEST (RenderLoop, WritesTheChosenPairsInTheirOrder)
{
    const NSong song { { on (10, 1, 127), on (20, 2, 64), off (40, 1), off (40, 2) }, 40 };
    struct Case { std::vector<int> pairs; std::vector<float> levels; };
    const Case cases[] { { { 1 }, { 1.0f } }, { { 2, 0 }, { 64 / 127.0f, 0.0f } }, { { 0, 1, 2 }, { 0.0f, 1.0f, 64 / 127.0f } } };
    for (const auto& c : cases)
    {
        ToneTarget target;
        const auto r = render (target, song, smallSettings (c.pairs));
        ASSERT_TRUE (r.result.rendered) << r.result.error;
        ASSERT_TRUE (r.wave.has_value());
        ASSERT_EQ (r.wave->channels, static_cast<int> (2 * c.pairs.size()));
        for (size_t p = 0; p < c.pairs.size(); ++p)
        {
            EXPECT_EQ (r.wave->samples[2 * p][30], c.levels[p]) << p;
            EXPECT_EQ (r.wave->samples[2 * p + 1][30], -c.levels[p]) << p;
            EXPECT_EQ (r.wave->samples[2 * p][9], 0.0f) << p;
        }
        EXPECT_FLOAT_EQ (r.result.peak, *std::max_element (c.levels.begin(), c.levels.end()));
    }
}

TEST (RenderLoop, RendersOnAfterTheSongUntilTheOutputHasBeenSilentForAWhile)
{
    // From 1 the level falls below -90 dBFS after 1031 frames of 0.99 each.
    ToneTarget target (0.99f);
    const NSong song { { on (0, 0), off (100, 0) }, 100 };
    const auto settings = smallSettings();
    const auto r = render (target, song, settings);
    ASSERT_TRUE (r.result.rendered);
    EXPECT_FALSE (r.result.tailCut);
    const uint64_t silentFrom = 100 + 1031;
    EXPECT_GE (r.result.frames, silentFrom + 100);
    EXPECT_LT (r.result.frames, silentFrom + 100 + 64 + 2);
    EXPECT_EQ (r.result.frames % 64, 0u);
    ASSERT_TRUE (r.wave.has_value());
    EXPECT_EQ (r.wave->frames(), r.result.frames);
    EXPECT_GT (std::abs (r.wave->samples[0][silentFrom - 2]), settings.silenceLevel);
}

TEST (RenderLoop, ATailThatNeverFadesIsCutAtTheLongestTail)
{
    ToneTarget target (1.0f);
    const auto r = render (target, { { on (0, 0), off (10, 0) }, 10 }, smallSettings());
    ASSERT_TRUE (r.result.rendered);
    EXPECT_TRUE (r.result.tailCut);
    EXPECT_GE (r.result.frames, 10u + 2000u);
    EXPECT_LT (r.result.frames, 10u + 2000u + 64u);
}

TEST (RenderLoop, KeepsTheRestAtTheSongsEndAndReportsProgressAgainstItsLength)
{
    ToneTarget target;
    const NSong song { { on (0, 0, 0) }, 1000 };
    std::vector<uint64_t> done;
    const auto r = render (target, song, smallSettings(), [&] (uint64_t frames, uint64_t total) {
        EXPECT_EQ (total, 1000u);
        done.push_back (frames);
    });
    ASSERT_TRUE (r.result.rendered);
    EXPECT_EQ (r.result.frames, 1024u) << "the song's length rounded up to whole blocks; it was already silent";
    EXPECT_EQ (r.result.peak, 0.0f);
    ASSERT_EQ (done.size(), 16u);
    EXPECT_EQ (done.front(), 64u);
    EXPECT_EQ (done.back(), 1024u);
}

TEST (RenderLoop, RefusesAPairTheTargetDoesNotRender)
{
    ToneTarget target;
    const auto r = render (target, { {}, 0 }, smallSettings ({ 0, 3 }));
    EXPECT_FALSE (r.result.rendered);
    EXPECT_NE (r.result.error.find ("output pair 4"), std::string::npos) << r.result.error;
    EXPECT_TRUE (target.blocks.empty());
}
} // namespace
