/*
 * Tests a stereo reverb as a whole, from the input gain through two parallel networks of combs and
 * all-passes to the wet and width mix. Settings are staged by setters and become active only with
 * update(), which the helper that builds a configured reverb calls last. Most expectations are
 * relations between runs fed the same repeatable noise, such as a mix rebuilt from the two unmixed
 * networks. Others rest on the known delay before the first echo, on the energy of the tail and on
 * its decay to exact silence.
 */
#include "engine/NReverb.h"

#include "TestNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace
{
struct Stereo
{
    std::vector<float> left, right;
};

// Runs the reverb over an input made by input(n) -> (left, right) for the given samples.
Stereo run (NReverb& reverb, int samples, const std::function<std::pair<float, float> (int)>& input)
{
    Stereo out;
    for (int n = 0; n < samples; ++n)
    {
        const auto [l, r] = input (n);
        float wl = 0.0f, wr = 0.0f;
        reverb.process (l, r, wl, wr);
        out.left.push_back (wl);
        out.right.push_back (wr);
    }
    return out;
}

std::pair<float, float> unitImpulse (int n)
{
    return { n == 0 ? 1.0f : 0.0f, 0.0f };
}

std::function<std::pair<float, float> (int)> noiseBurst (int start, int end)
{
    // The generator lives inside the returned callable and advances with each call. Every new
    // burst starts it afresh, so separate runs get identical noise, whereas reusing one callable
    // would continue the sequence. The braces guarantee that the left value is drawn before the
    // right.
    return [noise = TestNoise(), start, end] (int n) mutable {
        if (n < start || n >= end)
            return std::pair { 0.0f, 0.0f };
        return std::pair { noise.next(), noise.next() };
    };
}

std::unique_ptr<NReverb> reverbWith (float wet, float width)
{
    auto reverb = std::make_unique<NReverb>();
    reverb->setWet (wet);
    reverb->setWidth (width);
    // Without this call the wet and width values above would have no effect on the output.
    reverb->update();
    return reverb;
}

double energy (const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0.0;
    // Covers from up to but not including to, which must not exceed the size of the vector.
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double> (v[i]) * v[i];
    return sum;
}

// In samples. The right network's delay is 23 longer, which lets the tests tell which network an
// echo came from.
constexpr int shortestLeftComb = 1116;
constexpr int shortestRightComb = 1139;
} // namespace

struct OnsetCase
{
    float width;
    int firstLeft;    // samples after the input starts
    int firstRight;
};

TEST (NReverb, SilentForTheShortestCombDelayAfterInputStarts)
{
    // With full width the right output hears only the right network, whose combs are 23 longer.
    const OnsetCase cases[] = {
        { 1.0f, shortestLeftComb, shortestRightComb },
        { 0.7f, shortestLeftComb, shortestLeftComb },
        { 0.0f, shortestLeftComb, shortestLeftComb },
    };
    // Input begins only at sample 300, so the left output must stay exactly zero until 300 + 1116
    // = 1416. At full width the right one waits until 1439, but at any smaller width it also hears
    // the left network from 1416.
    constexpr int start = 300;
    for (const auto& c : cases)
    {
        const auto reverb = reverbWith (1.0f, c.width);
        const Stereo out = run (*reverb, start + 2000, noiseBurst (start, start + 2000));
        for (int n = 0; n < start + c.firstLeft; ++n)
            ASSERT_EQ (out.left[n], 0.0f) << "width " << c.width << " sample " << n;
        for (int n = 0; n < start + c.firstRight; ++n)
            ASSERT_EQ (out.right[n], 0.0f) << "width " << c.width << " sample " << n;
        EXPECT_NE (out.left[start + c.firstLeft], 0.0f) << "width " << c.width;
        EXPECT_NE (out.right[start + c.firstRight], 0.0f) << "width " << c.width;
    }
}

struct FirstEchoCase
{
    float wet, width;
    float left1116, right1116, left1139, right1139;
};

TEST (NReverb, FirstEchoesCarryTheInputGainAndTheWetMix)
{
    // A unit impulse enters the combs as 0.015; its first echo passes the empty
    // all-passes inverted four times, so each network's first echo is exactly 0.015.
    // wet 1 = wet x (width / 2 + 0.5) weighs a channel's own network, wet 2 =
    // wet x (1 - width) / 2 the other one.
    const FirstEchoCase cases[] = {
        { 1.0f, 1.0f, 0.015f, 0.0f, 0.0f, 0.015f },
        { 1.0f, 0.0f, 0.0075f, 0.0075f, 0.0075f, 0.0075f },
        { 1.5f, 0.7f, 0.019125f, 0.003375f, 0.003375f, 0.019125f },   // the engine's setting
        { 2.0f, 0.5f, 0.0225f, 0.0075f, 0.0075f, 0.0225f },
    };
    for (const auto& c : cases)
    {
        const auto reverb = reverbWith (c.wet, c.width);
        const Stereo out = run (*reverb, shortestRightComb + 1, unitImpulse);
        EXPECT_NEAR (out.left[shortestLeftComb], c.left1116, 1e-8f) << "wet " << c.wet << " width " << c.width;
        EXPECT_NEAR (out.right[shortestLeftComb], c.right1116, 1e-8f) << "wet " << c.wet << " width " << c.width;
        EXPECT_NEAR (out.left[shortestRightComb], c.left1139, 1e-8f) << "wet " << c.wet << " width " << c.width;
        EXPECT_NEAR (out.right[shortestRightComb], c.right1139, 1e-8f) << "wet " << c.wet << " width " << c.width;
    }
}

TEST (NReverb, BothInputsFeedBothNetworksEqually)
{
    NReverb leftOnly, rightOnly, split;
    const Stereo a = run (leftOnly, 4000, [] (int n) { return std::pair { n == 0 ? 1.0f : 0.0f, 0.0f }; });
    const Stereo b = run (rightOnly, 4000, [] (int n) { return std::pair { 0.0f, n == 0 ? 1.0f : 0.0f }; });
    // The inputs are summed before they reach the networks, and 0.5 + 0.5 is exactly 1, so all
    // three runs can be compared bit for bit.
    const Stereo c = run (split, 4000, [] (int n) { return std::pair { n == 0 ? 0.5f : 0.0f, n == 0 ? 0.5f : 0.0f }; });
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
    EXPECT_EQ (a.left, c.left);
    EXPECT_EQ (a.right, c.right);
}

struct MixCase
{
    float wet, width;
    float ownGain, otherGain;   // wet 1 and wet 2, worked out by hand
};

TEST (NReverb, OutputMixesTheTwoNetworksByWetAndWidth)
{
    // A reverb at wet 1, width 1 outputs the two networks unmixed.
    NReverb reference;
    // Half of the run is input and half is tail, so the mix is checked in both.
    const Stereo networks = run (reference, 6000, noiseBurst (0, 3000));
    const MixCase cases[] = {
        { 1.5f, 0.7f, 1.275f, 0.225f },
        { 1.0f, 0.5f, 0.75f, 0.25f },
        { 1.0f, 0.0f, 0.5f, 0.5f },
        { 0.5f, 1.0f, 0.5f, 0.0f },
    };
    for (const auto& c : cases)
    {
        const auto reverb = reverbWith (c.wet, c.width);
        const Stereo out = run (*reverb, 6000, noiseBurst (0, 3000));
        for (size_t n = 0; n < out.left.size(); ++n)
        {
            const float left = networks.left[n] * c.ownGain + networks.right[n] * c.otherGain;
            const float right = networks.right[n] * c.ownGain + networks.left[n] * c.otherGain;
            // The error bound grows with the signal but never drops below 1e-6, which leaves room
            // for the different rounding of the two ways to mix.
            ASSERT_NEAR (out.left[n], left, 1e-6f * (1.0f + std::abs (left))) << "wet " << c.wet << " width " << c.width << " sample " << n;
            ASSERT_NEAR (out.right[n], right, 1e-6f * (1.0f + std::abs (right))) << "wet " << c.wet << " width " << c.width << " sample " << n;
        }
    }
}

TEST (NReverb, ZeroWidthGivesIdenticalChannelsAndWetScalesExactly)
{
    // At width 0 both weights equal half the wet level, so each channel is the same sum of the two
    // networks.
    const auto mono = reverbWith (1.0f, 0.0f);
    const Stereo m = run (*mono, 5000, noiseBurst (0, 2500));
    EXPECT_EQ (m.left, m.right);

    const auto single = reverbWith (1.0f, 0.7f);
    const auto twice = reverbWith (2.0f, 0.7f);
    const Stereo s = run (*single, 5000, noiseBurst (0, 2500));
    const Stereo t = run (*twice, 5000, noiseBurst (0, 2500));
    for (size_t n = 0; n < s.left.size(); ++n)
    {
        // Doubling a float changes only its exponent, so twice the wet level must give exactly
        // twice the output, without a tolerance.
        ASSERT_EQ (t.left[n], 2.0f * s.left[n]) << n;
        ASSERT_EQ (t.right[n], 2.0f * s.right[n]) << n;
    }
}

TEST (NReverb, SettersTakeEffectOnlyThroughUpdate)
{
    const std::function<void (NReverb&)> setters[] = {
        [] (NReverb& r) { r.setWet (2.0f); },
        [] (NReverb& r) { r.setWidth (0.3f); },
        [] (NReverb& r) { r.setDamp (0.7f); },
        [] (NReverb& r) { r.setRoomSize (0.5f); },
    };
    NReverb defaults;
    // This reverb is never touched by a setter or update(), so it gives the output of the
    // constructed settings.
    const Stereo expected = run (defaults, 5000, noiseBurst (0, 2500));
    for (size_t i = 0; i < std::size (setters); ++i)
    {
        auto pending = std::make_unique<NReverb>();
        setters[i] (*pending);
        // A staged value must not leak into the sound: without update() the run has to equal the
        // default one exactly.
        const Stereo before = run (*pending, 5000, noiseBurst (0, 2500));
        EXPECT_EQ (before.left, expected.left) << "setter " << i;
        EXPECT_EQ (before.right, expected.right) << "setter " << i;

        auto updated = std::make_unique<NReverb>();
        setters[i] (*updated);
        updated->update();
        const Stereo after = run (*updated, 5000, noiseBurst (0, 2500));
        EXPECT_NE (after.left, expected.left) << "setter " << i;
    }
}

TEST (NReverb, LargerRoomRingsLonger)
{
    // A negative start lets the first room pass, since even a silent tail exceeds -2. After that
    // the rooms must be in rising order, as each tail has to hold more than twice the energy of
    // the one before.
    double previous = -1.0;
    for (float room : { 0.0f, 0.5f, 0.84f, 0.868f })
    {
        auto reverb = std::make_unique<NReverb>();
        reverb->setRoomSize (room);
        reverb->update();
        const Stereo out = run (*reverb, 40000, noiseBurst (0, 1000));
        // Measured long after the burst ends at sample 1000, so only recirculating sound
        // contributes.
        const double tail = energy (out.left, 20000, 40000) + energy (out.right, 20000, 40000);
        EXPECT_GT (tail, previous * 2.0) << "room " << room;
        previous = tail;
    }
}

TEST (NReverb, DenormalInputLeavesTheOutputSilent)
{
    NReverb reverb;
    // The input is itself a normal float. The two channels add up to 2e-37, and the input gain of
    // 0.015 brings that to 3e-39, which is subnormal and must be flushed.
    const Stereo out = run (reverb, 5000, [] (int) { return std::pair { 1.0e-37f, 1.0e-37f }; });
    for (size_t n = 0; n < out.left.size(); ++n)
    {
        ASSERT_EQ (out.left[n], 0.0f) << n;
        ASSERT_EQ (out.right[n], 0.0f) << n;
    }
}

TEST (NReverb, DecayingTailHasNoDenormalsAndEndsInSilence)
{
    auto reverb = std::make_unique<NReverb>();
    reverb->setRoomSize (0.5f);   // a short room: the tail reaches the denormal range within 0.2 M samples
    reverb->setDamp (0.4f);
    reverb->update();
    // Created once outside the loop, because the generator's position is kept in the callable.
    auto input = noiseBurst (0, 2000);
    int denormals = 0;
    int lastNonZero = -1;
    constexpr int samples = 300000;
    for (int n = 0; n < samples; ++n)
    {
        const auto [l, r] = input (n);
        float wl = 0.0f, wr = 0.0f;
        reverb->process (l, r, wl, wr);
        for (float v : { wl, wr })
        {
            // Zero has its own class in fpclassify, so samples that were flushed properly are not
            // counted.
            if (std::fpclassify (v) == FP_SUBNORMAL)
                ++denormals;
            if (v != 0.0f)
                lastNonZero = n;
        }
    }
    EXPECT_EQ (denormals, 0);
    // The last audible sample must come before 290000, so at least the final 10000 samples are
    // exactly zero in both channels.
    EXPECT_LT (lastNonZero, samples - 10000);   // the flushed tail reaches exact silence
}
