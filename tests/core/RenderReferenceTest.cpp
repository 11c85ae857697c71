// Renders a fixed scene and compares it, bit for bit, with a stored reference: a few
// notes on small generated sounds, each interpolation mode, the envelope, a loop, a steal,
// pitch bend, LFO vibrato, the filter and the reverb, on two output pairs.
//
// The reference is tests/core/data/render_reference.f32: 4096 frames of four interleaved
// float32 channels, little-endian. It is written by this test when the environment
// variable NSP_REGENERATE_RENDER_REFERENCE is set to 1:
//
//     NSP_REGENERATE_RENDER_REFERENCE=1 build/tests/nsp_core_tests --gtest_filter='RenderReference.*'
//
// Regenerate it only for an intended change of the sound; a change of speed or structure
// must reproduce it exactly.

#include "RenderReferenceFile.h"
#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

using namespace voicetest;

namespace
{
constexpr int channels = 4;
constexpr int frames = 4096;
constexpr int blockSize = 128;

const std::filesystem::path referencePath = referencefile::dataFolder() / "render_reference.f32";

// A sound with some partials and a decaying burst, so every kernel has curvature to show.
Signal partials (size_t length, double cycles, double phase)
{
    Signal s (length);
    for (size_t f = 0; f < length; ++f)
    {
        const double t = static_cast<double> (f);
        s[f] = static_cast<float> (0.4 * std::sin (2.0 * std::numbers::pi * cycles * t + phase)
                                   + 0.2 * std::sin (2.0 * std::numbers::pi * 3.1 * cycles * t)
                                   + 0.1 * std::exp (-t / 300.0) * std::sin (0.9 * t * t / 1000.0));
    }
    return s;
}

struct Scene
{
    Scene()
    {
        auto& settings = rig.engine.settings;
        settings.filterType = NFilterType::lowPass;
        settings.filterCutoff = 0.35f;
        settings.reverbAmount = 0.3f;
        settings.lfoTarget = NLfoTarget::pitch;
        settings.lfoDepth = 0.2f;
        settings.lfoShape = NLfoShape::sine;
        settings.lfoRate = 5.0f;
        rig.engine.updateSettings();

        NGroup& side = rig.addGroup ("Side");
        side.settings.outputPair = 1;
        side.settings.groupPan = 0.3f;

        looped = &rig.addZone (partials (3000, 0.013, 0.0));
        looped->settings.loopMode = NLoopMode::forwardLoop;
        looped->settings.loopStart = 500;
        looped->settings.loopEnd = 2500;
        looped->settings.attackTime = 5.0f;
        looped->settings.decayTime = 20.0f;
        looped->settings.sustainLevel = -6.0f;
        looped->settings.releaseTime = 30.0f;
        looped->recomputeZone();

        const Signal left = partials (2500, 0.021, 0.5);
        const Signal right = partials (2500, 0.017, 1.1);
        stereo = &rig.addZone (left, 32000, &right, &side);
        stereo->settings.fineTune = 13.0f;
        stereo->settings.zoneVolume = -3.0f;
        stereo->recomputeZone();
    }

    void startWith (int32_t interpolation, int voice, NZone* zone, uint8_t key, uint8_t velocity)
    {
        rig.engine.settings.interpolation = interpolation;
        rig.voice (voice).start (zone, key, velocity, 0);
    }

    // The scene's events happen between blocks, at these frames.
    void eventsAt (int frame)
    {
        switch (frame)
        {
            case 0:
                startWith (NInterpolationMode::low, 0, looped, 67, 100);
                startWith (NInterpolationMode::mid, 1, stereo, 55, 80);
                break;
            case 512:
                startWith (NInterpolationMode::high, 2, looped, 72, 127);
                break;
            case 1024:
                rig.voice (0).release();
                rig.voice (2).steal();
                startWith (NInterpolationMode::mid, 2, stereo, 60, 110);
                break;
            case 1536:
                rig.engine.setPitchBend (0.5f);
                startWith (NInterpolationMode::high, 3, stereo, 48, 64);
                break;
            case 2048:
                rig.voice (3).kill();
                startWith (NInterpolationMode::low, 4, looped, 79, 90);
                break;
            default:
                break;
        }
    }

    std::vector<float> render()
    {
        std::vector<float> interleaved;
        for (int frame = 0; frame < frames; frame += blockSize)
        {
            eventsAt (frame);
            const auto out = renderChannels (rig.engine, channels, blockSize, blockSize);
            for (int n = 0; n < blockSize; ++n)
                for (const auto& channel : out)
                    interleaved.push_back (channel[static_cast<size_t> (n)]);
        }
        return interleaved;
    }

    VoiceRig rig { 8 };
    NZone* looped = nullptr;
    NZone* stereo = nullptr;
};

} // namespace

TEST (RenderReference, FixedSceneMatchesTheStoredRenderBitForBit)
{
    Scene scene;
    const std::vector<float> rendered = scene.render();
    ASSERT_EQ (rendered.size(), static_cast<size_t> (channels * frames));

    if (referencefile::regenerating())
    {
        ASSERT_TRUE (referencefile::write (referencePath, rendered));
        GTEST_SKIP() << "wrote " << referencePath;
    }
    referencefile::expectBitIdentical (rendered, referencefile::read (referencePath), channels, referencePath);
}

TEST (RenderReference, SceneIsAudibleOnBothPairsAndEveryVoiceEnds)
{
    Scene scene;
    const std::vector<float> rendered = scene.render();
    double energy[channels] = {};
    for (size_t i = 0; i < rendered.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (rendered[i]));
        energy[i % channels] += rendered[i] * rendered[i];
    }
    for (const double e : energy)
        EXPECT_GT (e, 1.0);

    // The released and the killed note are over; the stolen voice plays its pending note.
    EXPECT_FALSE (scene.rig.voice (0).isActive());
    EXPECT_FALSE (scene.rig.voice (3).isActive());
    EXPECT_EQ (scene.rig.voice (2).zone(), scene.stereo);
    EXPECT_EQ (scene.rig.voice (2).key(), 60);
}
