#pragma once

// Two engines that play the same sounds, one streaming them from disk through its disk
// voices, the other holding them in memory, so a test can compare what the two render.
// The streaming engine is not served by the streaming thread: the test makes its fills,
// between blocks, by calling serviceStreams, or from a thread of its own at a pace it sets.

#include "engine/NDSVoice.h"
#include "engine/NInstrument.h"
#include "engine/NStreamingThread.h"
#include "instrument/NGroup.h"
#include "instrument/NSettingsField.h"
#include "instrument/NZone.h"

#include "NZoneTestSupport.h"
#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace streamtest
{
using Channels = std::vector<std::vector<float>>;

inline void configureEngine (NInstrument& engine, bool streaming, bool sixteenBit, int32_t halfFrames, int voices)
{
    storeField (engine.settings.diskStreaming, streaming ? 1 : 0);
    storeField (engine.settings.sixteenBitSamples, sixteenBit ? 1 : 0);
    storeField (engine.settings.streamBufferFrames, halfFrames);
    storeField (engine.settings.voiceCount, voices);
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

// The paces at which a thread in the streaming thread's place serves an engine: never, or
// one service after another with a pause of up to maxPauseMicroseconds drawn from seed
// between them (0: as fast as it can), so its fills land early, late or during a block.
struct ServicePace
{
    const char* name;
    bool serves;
    int maxPauseMicroseconds;
    unsigned seed;
};

inline constexpr ServicePace servicePaces[] = {
    { "NeverServed", false, 0, 0 },
    { "ServedWithoutPause", true, 0, 0 },
    { "ServedWithShortPauses", true, 50, 1 },
    { "ServedWithLongPauses", true, 2000, 2 },
};

inline void PrintTo (const ServicePace& pace, std::ostream* os)
{
    *os << pace.name;
}

class PacedService
{
public:
    PacedService (NInstrument& engine, const ServicePace& pace)
    {
        if (! pace.serves)
            return;
        server = std::thread ([this, &engine, pace] {
            std::minstd_rand pauses (pace.seed);
            std::uniform_int_distribution<int> pause (0, pace.maxPauseMicroseconds);
            while (! stop.load())
            {
                engine.serviceStreams();
                std::this_thread::sleep_for (std::chrono::microseconds (pause (pauses)));
            }
        });
    }
    ~PacedService()
    {
        stop.store (true);
        if (server.joinable())
            server.join();
    }
    PacedService (const PacedService&) = delete;
    PacedService& operator= (const PacedService&) = delete;

private:
    std::atomic<bool> stop { false };
    std::thread server;
};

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
