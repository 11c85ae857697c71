#pragma once

// Instrument documents for the instrument file writer, with sensible defaults, and WAV
// sounds whose values are known: what the reader's tests, the nsp-tool tests and the
// instrument fuzzer's seeds are made of.

#include "engine/NInstrument.h"
#include "instrument/NGroup.h"
#include "instrument/NInstrumentDocument.h"

#include "RiffBuilder.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace nsetest
{
// Value v of a test sound: distinct per frame and channel, within 16 bits.
inline int16_t soundValue (int frame, int channel, int seed)
{
    return static_cast<int16_t> ((seed * 1000 + frame * 7 + channel * 3000) % 30000 - 15000);
}

// A 16-bit WAV of frames frames; the values follow soundValue.
inline riff::Bytes testWave (int channels, int frames, int seed)
{
    riff::Bytes samples;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            riff::appendLE (samples, static_cast<uint16_t> (soundValue (f, c, seed)), 2);
    return riff::wave (static_cast<uint16_t> (channels), 16, samples);
}

// Settings of an instrument that plays from memory with 16-bit samples and few voices.
inline NInstrumentSettings testSettings (bool sixteenBit = true, bool streaming = false)
{
    NInstrumentSettings s {};
    s.streamBufferFrames = s.requestedStreamBufferFrames = 64;
    s.sixteenBitSamples = s.requestedSixteenBitSamples = sixteenBit ? 1 : 0;
    s.diskStreaming = s.requestedDiskStreaming = streaming ? 1 : 0;
    s.voiceCount = s.requestedVoiceCount = 4;
    s.interpolation = NInterpolationMode::high;
    s.lfoTarget = NLfoTarget::pitch;
    s.modSource = NModSource::modWheel;
    s.lfoRate = 3.0f;
    s.velocityRangeLow = -48;
    s.clipOutput = 1;
    return s;
}

inline NGroupDocument testGroup (std::string name, int32_t active = 0)
{
    NGroupDocument group;
    group.name = std::move (name);
    group.settings = NGroup ("").settings;
    group.settings.active = active;
    return group;
}

// A zone over keys low..high, all velocities, its sample's frames as stored positions.
inline NZoneDocument testZone (std::string reference, int32_t keyLow, int32_t keyHigh, std::string soundPath = {},
                               uint64_t frames = 100)
{
    NZoneDocument zone;
    zone.sampleReference = std::move (reference);
    zone.soundPath = std::move (soundPath);
    auto& s = zone.settings;
    s.rootKey = keyLow;
    s.keyLow = keyLow;
    s.keyHigh = keyHigh;
    s.velocityHigh = 127;
    s.sampleEnd = frames - 1;
    s.loopStart = 10;
    s.loopEnd = frames / 2;
    s.loopMode = NLoopMode::forwardLoop;
    s.releaseTime = 100.0f;
    return zone;
}

inline NInstrumentDocument testDocument (bool embedded = false)
{
    NInstrumentDocument document;
    document.samplesEmbedded = embedded;
    document.name = "Test Piano";
    document.vendor = "Test Vendor";
    document.description = "A piano for tests";
    document.settings = testSettings();
    document.layoutXml = "<layout/>";
    return document;
}

// Offsets in a file written from a document whose name, vendor and description are empty,
// with no image, an empty layout and no strings: the shortest file there is.
namespace bare
{
constexpr size_t version = 4;
constexpr size_t imageLength = 4 + 4 + 1 + 1 + 1 + 592 + 1;   // 604
constexpr size_t stringCount = imageLength + 4 + 1;           // 609
constexpr size_t groupCount = stringCount + 4;                // 613
constexpr size_t firstGroup = groupCount + 4;                 // 617, the length of a file with no groups
// In a first group with an empty name:
constexpr size_t zoneCount = firstGroup + 1 + 580;            // 1198
constexpr size_t firstZone = zoneCount + 4;                   // 1202
} // namespace bare

inline NInstrumentDocument bareDocument (bool embedded = false)
{
    NInstrumentDocument document;
    document.samplesEmbedded = embedded;
    document.settings = testSettings();
    return document;
}

} // namespace nsetest
