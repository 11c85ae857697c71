#pragma once

// Two engines that play the same sounds, one streaming them from disk through its disk
// voices, the other holding them in memory, so a test can compare what the two render.
// The streaming engine is not served by the streaming thread: the test makes its fills,
// between blocks, by calling serviceStreams.

#include "engine/NDSVoice.h"
#include "engine/NInstrument.h"
#include "engine/NStreamingThread.h"
#include "instrument/NGroup.h"
#include "instrument/NZone.h"

#include "NZoneTestSupport.h"
#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace streamtest
{
using Channels = std::vector<std::vector<float>>;

inline void configureEngine (NInstrument& engine, bool streaming, bool sixteenBit, int32_t halfFrames, int voices)
{
    engine.settings.diskStreaming = streaming ? 1 : 0;
    engine.settings.sixteenBitSamples = sixteenBit ? 1 : 0;
    engine.settings.streamBufferFrames = halfFrames;
    engine.settings.voiceCount = voices;
    engine.createVoices();
}

// A zone of the engine's first group over every key and velocity, root key 60.
inline NZone& addZoneTo (NInstrument& engine, const std::string& path)
{
    auto made = std::make_unique<NZone> (engine, path, nullptr, 0);
    EXPECT_TRUE (made->loaded);
    NZone& zone = *made;
    voicetest::playEveryNote (zone.settings);
    engine.groupAt (0)->addZone (std::move (made));
    return zone;
}

// Renders one block of blockSize samples on two channels and appends it to out.
inline void renderInto (NInstrument& engine, Channels& out, int blockSize)
{
    Channels block (2, std::vector<float> (static_cast<size_t> (blockSize)));
    float* pointers[2] = { block[0].data(), block[1].data() };
    engine.render (pointers, 2, blockSize);
    out.resize (2);
    for (size_t c = 0; c < 2; ++c)
        out[c].insert (out[c].end(), block[c].begin(), block[c].end());
}

class StreamRig : public zonetest::ZoneFixture
{
public:
    StreamRig (bool sixteenBit, int32_t halfFrames, int voices)
    {
        configureEngine (engine, true, sixteenBit, halfFrames, voices);
        configureEngine (reference, false, sixteenBit, halfFrames, voices);
        NStreamingThread::unregisterClient (engine);
    }

    NInstrument& streamed() { return engine; }

    // The sound as a zone of each engine; shape changes both zones' settings alike.
    void addSound (const riff::Bytes& wave, const std::function<void (NZoneSettings&)>& shape = {})
    {
        const std::string path = writeSound (wave);
        for (NInstrument* e : { &engine, &reference })
        {
            NZone& zone = addZoneTo (*e, path);
            if (shape)
                shape (zone.settings);
            if (zone.streaming)
                zone.preload();
            zone.recomputeZone();
        }
    }

    void post (uint8_t status, uint8_t key, uint8_t velocity = 100)
    {
        engine.postEvent (status, 0, key, velocity, 0);
        reference.postEvent (status, 0, key, velocity, 0);
    }

    // One block on both engines; the streaming engine's fills follow when serve is set.
    void renderBlock (int blockSize, bool serve = true)
    {
        renderInto (engine, streamedOut, blockSize);
        renderInto (reference, referenceOut, blockSize);
        if (serve)
            engine.serviceStreams();
    }

    NDSVoice& diskVoice (int index) { return dynamic_cast<NDSVoice&> (*engine.voiceAt (index)); }

    NInstrument reference;
    Channels streamedOut;
    Channels referenceOut;
};
} // namespace streamtest
