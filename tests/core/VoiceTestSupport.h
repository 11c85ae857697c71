#pragma once

// Helpers of the voice and render tests: generated sounds written as WAV files, an
// engine with in-memory voices and zones made from those files, and recorders of what a
// voice or the engine plays.

#include "engine/NInstrument.h"
#include "engine/NVoice.h"
#include "instrument/NGroup.h"
#include "instrument/NSettingsField.h"
#include "instrument/NZone.h"

#include "RiffBuilder.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace voicetest
{
// One channel of a sound, values in -1..+1.
using Signal = std::vector<float>;

inline Signal constant (size_t frames, float value)
{
    return Signal (frames, value);
}

// Frame f holds f / 32768, so a read position shows in the value (exact up to 2^24 frames).
inline Signal ramp (size_t frames)
{
    Signal s (frames);
    for (size_t f = 0; f < frames; ++f)
        s[f] = static_cast<float> (f) / 32768.0f;
    return s;
}

inline Signal sine (size_t frames, double cyclesPerFrame, float amplitude = 0.5f)
{
    Signal s (frames);
    for (size_t f = 0; f < frames; ++f)
        s[f] = amplitude * static_cast<float> (std::sin (2.0 * std::numbers::pi * cyclesPerFrame * static_cast<double> (f)));
    return s;
}

// A WAV file of 32-bit integer samples, one or two channels. Values that are multiples
// of 2^-31 read back exactly as floats.
inline riff::Bytes wave32 (const Signal& left, const Signal* right, uint32_t rate)
{
    riff::Bytes samples;
    auto append = [&samples] (float value) {
        const double scaled = std::clamp (static_cast<double> (value) * 2147483648.0, -2147483648.0, 2147483647.0);
        riff::appendLE (samples, static_cast<uint32_t> (static_cast<int32_t> (std::lround (scaled))), 4);
    };
    for (size_t f = 0; f < left.size(); ++f)
    {
        append (left[f]);
        if (right != nullptr)
            append ((*right)[f]);
    }
    return riff::wave (right != nullptr ? 2 : 1, 32, std::move (samples), rate);
}

// Root key 60, every key and velocity.
inline void playEveryNote (NZoneSettings& settings)
{
    settings.rootKey = 60;
    settings.keyLow = 0;
    settings.keyHigh = 127;
    settings.velocityLow = 0;
    settings.velocityHigh = 127;
}

// An engine with `voices` in-memory voices, float sample data and its default group.
class VoiceRig
{
public:
    explicit VoiceRig (int voices = 4)
    {
        storeField (engine.settings.diskStreaming, 0);
        storeField (engine.settings.sixteenBitSamples, 0);
        storeField (engine.settings.voiceCount, voices);
        engine.createVoices();
        group = engine.groupAt (0);
    }

    // A zone of the default group (or of `owner`) playing the sound at root key 60, with
    // the settings a new zone gets (no loop, instant attack, sustain 0 dB, release 100 ms).
    NZone& addZone (const Signal& left, uint32_t rate = 44100, const Signal* right = nullptr, NGroup* owner = nullptr)
    {
        const auto path = temp.file ("sound" + std::to_string (soundCount++) + ".wav");
        EXPECT_TRUE (riff::writeFile (path, wave32 (left, right, rate)));
        auto made = std::make_unique<NZone> (engine, path.string(), nullptr, 0);
        EXPECT_TRUE (made->loaded);
        NZone& zone = *made;
        playEveryNote (zone.settings);
        (owner != nullptr ? owner : group)->addZone (std::move (made));
        return zone;
    }

    NGroup& addGroup (const std::string& name)
    {
        NGroup* added = engine.createGroup (name);
        engine.activateGroup (added);
        return *added;
    }

    NVoice& voice (int index = 0) { return *engine.voiceAt (index); }

    NInstrument engine;
    NGroup* group = nullptr;

private:
    TempFolder temp;
    int soundCount = 0;
};

// What a voice played, sample by sample: the values (0 where render returned false) and
// how many samples it returned.
struct Played
{
    Signal left, right;
    int audible = 0;
};

inline Played play (NVoice& voice, int samples)
{
    Played played;
    for (int i = 0; i < samples; ++i)
    {
        float l = 0.0f, r = 0.0f;
        if (voice.render (l, r))
            ++played.audible;
        else
            l = r = 0.0f;
        played.left.push_back (l);
        played.right.push_back (r);
    }
    return played;
}

// Every channel of `blocks` blocks of `blockSize` samples rendered by the engine, joined.
inline std::vector<Signal> renderChannels (NInstrument& engine, int channels, int samples, int blockSize = 256)
{
    std::vector<Signal> out (static_cast<size_t> (channels));
    std::vector<Signal> block (static_cast<size_t> (channels), Signal (static_cast<size_t> (blockSize)));
    std::vector<float*> pointers;
    for (auto& b : block)
        pointers.push_back (b.data());
    for (int done = 0; done < samples; done += blockSize)
    {
        const int n = std::min (blockSize, samples - done);
        engine.render (pointers.data(), channels, n);
        for (size_t c = 0; c < out.size(); ++c)
            out[c].insert (out[c].end(), block[c].begin(), block[c].begin() + n);
    }
    return out;
}

// Cycles per sample from the upward zero crossings of a signal, between its first and
// its last crossing (0 with fewer than two).
inline double measuredFrequency (const Signal& s)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < s.size(); ++i)
    {
        if (s[i - 1] < 0.0f && s[i] >= 0.0f)
        {
            const double at = static_cast<double> (i - 1) + s[i - 1] / (s[i - 1] - s[i]);
            if (crossings++ == 0)
                first = at;
            last = at;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) / (last - first);
}

inline double decibels (double ratio)
{
    return 20.0 * std::log10 (ratio);
}
} // namespace voicetest
