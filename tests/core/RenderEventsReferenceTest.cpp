// Renders a scene driven by MIDI events inside blocks and compares it, bit for bit, with a
// stored reference: notes, note-offs and controllers at sample offsets, more notes than
// voices (steals whose pending notes start within a block), the sustain pedal, a pitch
// bend that the engine smooths over many samples, the LFO on pan and then on expression,
// legato glides, and an interpolation change, played by a streaming engine (16-bit halves
// refilled between blocks) and by an engine holding the same sounds in memory.
//
// The reference is tests/core/data/render_events_reference.f32: the frames of four
// interleaved float32 channels (streamed left, right, memory left, right), little-endian.
// It is written by this test when the environment variable NSP_REGENERATE_RENDER_REFERENCE
// is set to 1:
//
//     NSP_REGENERATE_RENDER_REFERENCE=1 build/tests/nsp_core_tests --gtest_filter='RenderEventsReference.*'
//
// The same scene with controller 121 in a later block is stored beside it as
// render_reset_reference.f32 (written by the same command).
//
// Regenerate them only for an intended change of the sound; a change of speed or structure
// must reproduce them exactly.
#include "RenderReferenceFile.h"
#include "StreamRig.h"

#include "instrument/NSettingsField.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>

using namespace streamtest;

namespace
{
constexpr int blockSize = 100;   // not a power of two, so events and halves fall anywhere
constexpr int blocks = 60;
// A block longer than the longest run the engine renders in one go.
constexpr int longBlockSize = 1000;
constexpr int32_t halfFrames = 1024;

riff::Bytes partialsWave (uint16_t channels, uint32_t frames, double cycles)
{
    riff::Bytes samples;
    for (uint32_t f = 0; f < frames; ++f)
        for (uint16_t c = 0; c < channels; ++c)
        {
            const double t = static_cast<double> (f);
            const double value = 0.45 * std::sin (2.0 * std::numbers::pi * cycles * (1.0 + 0.1 * c) * t)
                                 + 0.2 * std::sin (2.0 * std::numbers::pi * 2.7 * cycles * t + c)
                                 + 0.15 * std::exp (-t / 400.0) * std::sin (0.8 * t * t / 1000.0);
            riff::appendLE (samples, static_cast<uint16_t> (static_cast<int16_t> (std::lround (value * 32767.0))), 2);
        }
    return riff::wave (channels, 16, std::move (samples));
}

// Whether the scene goes on after its first part (blocks 0 to 40) with held notes, and
// how it resets the controllers while they sound.
enum class Reset
{
    none,                        // the first part alone
    laterNotesWithoutReset,
    byControllerMidBlock,        // controller 121 at sample 37 of block 45
    postedBeforeTheNextBlock,    // resetControllers posted between blocks 45 and 46
};

struct EventsScene : StreamRig
{
    explicit EventsScene (Reset resetKind = Reset::none) : StreamRig (true, halfFrames, 4), reset (resetKind)
    {
        for (NInstrument* e : { &engine, &reference })
        {
            e->settings.interpolation = NInterpolationMode::high;
            e->settings.lfoTarget = NLfoTarget::pan;
            e->settings.lfoDepth = 0.4f;
            e->settings.lfoShape = NLfoShape::triangle;
            e->settings.lfoRate = 7.0f;
            e->updateSettings();
        }
        // A looped stereo sound on the low keys and a one-shot mono sound on the high keys.
        addSound (partialsWave (2, 9000, 0.011), [] (NZoneSettings& s) {
            s.keyHigh = 71;
            s.loopMode = NLoopMode::forwardLoop;
            s.loopStart = 2000;
            s.loopEnd = 7000;
            s.attackTime = 3.0f;
            s.decayTime = 40.0f;
            s.sustainLevel = -4.0f;
            s.releaseTime = 25.0f;
        });
        addSound (partialsWave (1, 5000, 0.017), [] (NZoneSettings& s) {
            s.keyLow = 72;
            s.rootKey = 76;
            s.releaseTime = 15.0f;
        });
    }

    void at (uint8_t status, uint8_t data1, uint8_t data2, int offset)
    {
        engine.postEvent (status, 0, data1, data2, eventBase + offset);
        reference.postEvent (status, 0, data1, data2, eventBase + offset);
    }

    void change (void (*apply) (NInstrument&))
    {
        apply (engine);
        apply (reference);
    }

    void eventsOfBlock (int block)
    {
        switch (block)
        {
            case 0:
                at (0x90, 60, 100, 0);
                at (0x90, 64, 90, 13);
                at (0x90, 74, 110, 57);
                break;
            case 3:
                at (0xB0, 64, 127, 5);   // pedal down
                at (0x80, 60, 0, 20);
                at (0x90, 67, 80, 41);
                at (0x90, 79, 120, 77);   // a fifth note: the oldest voice is stolen
                break;
            case 6:
                at (0xE0, 0, 96, 33);     // bend up, smoothed over many samples
                at (0x90, 55, 70, 90);
                break;
            case 9:
                at (0xB0, 64, 0, 50);     // pedal up releases the held note
                at (0x80, 64, 0, 51);
                at (0xE0, 0, 64, 70);
                break;
            case 14:
                at (0x90, 62, 127, 0);
                at (0x90, 76, 60, 1);
                at (0x90, 48, 100, 99);
                break;
            case 20:
                change ([] (NInstrument& e) {
                    storeField (e.settings.lfoTarget, NLfoTarget::expression);
                    storeField (e.settings.voiceMode, NVoiceMode::legato);
                    storeField (e.settings.glideTime, 30.0f);
                    e.updateSettings();
                });
                at (0xB0, 123, 0, 0);
                at (0x90, 60, 100, 10);
                break;
            case 24:
                at (0x90, 67, 100, 45);   // legato: glides from 60 to 67
                at (0x80, 60, 0, 46);
                break;
            case 30:
                change ([] (NInstrument& e) { storeField (e.settings.interpolation, NInterpolationMode::mid); });
                at (0x90, 57, 90, 64);
                at (0x80, 67, 0, 65);
                break;
            case 40:
                at (0x80, 57, 0, 3);
                break;
            default:
                break;
        }
    }


    // After the scene above has gone quiet: notes held by the pedal with the mod wheel up,
    // then a reset while they sound and a note is still to come in the same block.
    void resetEventsOfBlock (int block)
    {
        if (reset == Reset::none)
            return;
        switch (block)
        {
            case 42:
                change ([] (NInstrument& e) {
                    storeField (e.settings.voiceMode, NVoiceMode::poly);
                    storeField (e.settings.modSource, NModSource::modWheel);
                });
                at (0xB0, 1, 100, 2);
                at (0xB0, 64, 127, 5);
                at (0x90, 60, 100, 10);
                at (0x90, 76, 90, 12);
                break;
            case 45:
                at (0x80, 60, 0, 3);
                at (0x80, 76, 0, 4);
                if (reset == Reset::byControllerMidBlock)
                    at (0xB0, 121, 0, 37);
                at (0x90, 64, 100, 60);
                break;
            case 46:
                if (reset == Reset::postedBeforeTheNextBlock)
                    change ([] (NInstrument& e) { e.resetControllers(); });
                at (0x90, 67, 100, 20);
                break;
            case 50:
                at (0x80, 67, 0, 30);
                break;
            default:
                break;
        }
    }

    // The scene in blocks of framesPerBlock (a multiple of blockSize): each block posts the
    // events of the scene's blocks it covers at their offsets within it.
    std::vector<float> render (int framesPerBlock = blockSize)
    {
        const int stepsPerBlock = framesPerBlock / blockSize;
        for (int block = 0; block < blocks / stepsPerBlock; ++block)
        {
            for (int step = 0; step < stepsPerBlock; ++step)
            {
                eventBase = step * blockSize;
                eventsOfBlock (block * stepsPerBlock + step);
                resetEventsOfBlock (block * stepsPerBlock + step);
            }
            renderBlock (framesPerBlock, serveBetweenBlocks);
        }
        std::vector<float> interleaved;
        for (size_t f = 0; f < streamedOut[0].size(); ++f)
            for (const Channels* out : { &streamedOut, &referenceOut })
                for (const auto& channel : *out)
                    interleaved.push_back (channel[f]);
        return interleaved;
    }

    int eventBase = 0;
    bool serveBetweenBlocks = true;
    const Reset reset;
};

const std::filesystem::path referencePath = referencefile::dataFolder() / "render_events_reference.f32";
const std::filesystem::path resetReferencePath = referencefile::dataFolder() / "render_reset_reference.f32";
} // namespace

namespace
{
// Renders the scene and compares it with the stored render at path, or writes it there.
void expectStoredRender (Reset reset, const std::filesystem::path& path)
{
    EventsScene scene (reset);
    const std::vector<float> rendered = scene.render();
    ASSERT_EQ (rendered.size(), static_cast<size_t> (4 * blocks * blockSize));
    EXPECT_EQ (scene.streamed().streamUnderruns(), 0u);

    if (referencefile::regenerating())
    {
        ASSERT_TRUE (referencefile::write (path, rendered));
        GTEST_SKIP() << "wrote " << path;
    }
    referencefile::expectBitIdentical (rendered, referencefile::read (path), 4, path);
}
} // namespace

TEST (RenderEventsReference, EventsWithinBlocksMatchTheStoredRenderBitForBit)
{
    expectStoredRender (Reset::none, referencePath);
}

// Offline the streaming engine's fills come from a thread at its own pace, or from none, and
// the render makes those it reaches first: the stored render all the same, in short and in
// long blocks, with the voices rendered on one thread or shared with a second one (which
// then makes fills too).
TEST (RenderEventsReference, OfflineStreamsMatchTheStoredRenderWhateverTheServicePace)
{
    const std::vector<float> stored = referencefile::read (referencePath);
    for (const ServicePace& pace : servicePaces)
        for (const int framesPerBlock : { blockSize, longBlockSize })
            for (const int renderThreads : { 1, 2 })
            {
                SCOPED_TRACE (std::string (pace.name) + ", blocks of " + std::to_string (framesPerBlock) + ", render threads "
                              + std::to_string (renderThreads));
                EventsScene scene;
                for (NInstrument* engine : { &scene.streamed(), &scene.reference })
                {
                    engine->setOfflineRender (true);
                    engine->setRenderThreads (renderThreads);
                    engine->setVoicesWorthSharing (2);
                }
                scene.serveBetweenBlocks = false;
                std::vector<float> rendered;
                {
                    PacedService service (scene.streamed(), pace);
                    rendered = scene.render (framesPerBlock);
                }
                EXPECT_EQ (scene.streamed().streamUnderruns(), 0u);
                referencefile::expectBitIdentical (rendered, stored, 4, referencePath);
            }
}

// The engine renders a block in runs between events and of at most a few hundred samples;
// a block longer than a run, with the same events at the same samples, must sound the same.
// The memory engine is compared: the streaming engine's fills, made between blocks, may
// arrive too late in blocks this long.
TEST (RenderEventsReference, LongBlocksRenderAsShortOnes)
{
    const std::vector<float> shortBlocks = EventsScene().render();
    const std::vector<float> longBlocks = EventsScene().render (longBlockSize);
    ASSERT_EQ (longBlocks.size(), shortBlocks.size());
    for (size_t i = 2; i < shortBlocks.size(); i += 4)
        for (size_t channel = 0; channel < 2; ++channel)
            ASSERT_EQ (std::bit_cast<uint32_t> (longBlocks[i + channel]), std::bit_cast<uint32_t> (shortBlocks[i + channel]))
                << "frame " << i / 4 << " channel " << channel;
}

// The streamed voices read where the memory voices read, their position rounded to single
// precision, through bends, glides and the LFO: the two engines render the scene alike.
TEST (RenderEventsReference, SceneSoundsOnBothEnginesAndTheyRenderItAlike)
{
    EventsScene scene;
    const std::vector<float> rendered = scene.render();
    double energy[4] = {};
    for (size_t i = 0; i < rendered.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (rendered[i]));
        energy[i % 4] += rendered[i] * rendered[i];
        if (i % 4 < 2)
            ASSERT_EQ (std::bit_cast<uint32_t> (rendered[i]), std::bit_cast<uint32_t> (rendered[i + 2]))
                << "frame " << i / 4 << " channel " << i % 4 << ": streamed " << rendered[i] << ", memory " << rendered[i + 2];
    }
    for (const double e : energy)
        EXPECT_GT (e, 1.0);
}

// The scene again with controller 121 in the middle of a block, stored as
// tests/core/data/render_reset_reference.f32 in the same layout (regenerated by the same
// variable). The resets take effect at the next block's first sample.
TEST (RenderEventsReference, ControllerOneTwentyOneMidBlockMatchesTheStoredRenderBitForBit)
{
    expectStoredRender (Reset::byControllerMidBlock, resetReferencePath);
}

// Controller 121 once reset the controllers at its own sample. Its resets are posted: the
// render sounds as one where the same resets were posted between the blocks, bit for bit,
// on both engines; and as one without a reset up to the next block.
TEST (RenderEventsReference, ControllerOneTwentyOneMidBlockSoundsAsItsResetsPostedForTheNextBlock)
{
    const std::vector<float> byController = EventsScene (Reset::byControllerMidBlock).render();
    const std::vector<float> posted = EventsScene (Reset::postedBeforeTheNextBlock).render();
    const std::vector<float> none = EventsScene (Reset::laterNotesWithoutReset).render();
    ASSERT_EQ (byController.size(), posted.size());
    ASSERT_EQ (byController.size(), none.size());
    referencefile::expectBitIdentical (byController, posted, 4, "the render with the resets posted");

    const size_t nextBlock = 4 * 46 * blockSize;
    for (size_t i = 0; i < nextBlock; ++i)
        ASSERT_EQ (std::bit_cast<uint32_t> (byController[i]), std::bit_cast<uint32_t> (none[i])) << "frame " << i / 4 << " channel " << i % 4;
    // The reset is heard: the held notes stop and the mod wheel goes to 0.
    double changed = 0.0;
    for (size_t i = nextBlock; i < none.size(); ++i)
        changed += std::abs (byController[i] - none[i]);
    EXPECT_GT (changed, 1.0);
}
