// Proves that a render neither allocates nor waits on a lock: this test binary replaces
// the global allocation functions, the C library's rand and random (which take a lock
// inside the library) and, outside the sanitizer builds (whose runtimes own the lock
// functions), the mutex lock and try-lock, and counts the calls made on a thread flagged
// as the audio thread while it renders.

#include "StreamRig.h"

#include "instrument/NSettingsField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <dlfcn.h>

#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
#define NSP_COUNTS_LOCKS 1
#include <pthread.h>
#endif

namespace
{
thread_local bool renderingOnAudioThread = false;
std::atomic<int> audioAllocations { 0 };
std::atomic<int> audioLocks { 0 };
std::atomic<int> audioLibraryRandoms { 0 };

// The next definition of a C library function, found once.
template <class Function>
Function nextDefinition (std::atomic<Function>& cached, const char* name)
{
    Function found = cached.load();
    if (found == nullptr)
    {
        found = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
        cached.store (found);
    }
    return found;
}

void* allocate (std::size_t size)
{
    if (renderingOnAudioThread)
        audioAllocations.fetch_add (1);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    if (renderingOnAudioThread && p != nullptr)
        audioAllocations.fetch_add (1);
    std::free (p);
}

// Flags the calling thread as the audio thread for its lifetime.
struct AudioThreadScope
{
    AudioThreadScope() { renderingOnAudioThread = true; }
    ~AudioThreadScope() { renderingOnAudioThread = false; }
};
} // namespace

void* operator new (std::size_t size)
{
    return allocate (size);
}

void* operator new[] (std::size_t size)
{
    return allocate (size);
}

void operator delete (void* p) noexcept
{
    release (p);
}

void operator delete[] (void* p) noexcept
{
    release (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    release (p);
}

void operator delete[] (void* p, std::size_t) noexcept
{
    release (p);
}

// The C library's generator locks its shared state on every draw.
extern "C" int rand()
{
    static std::atomic<int (*)()> next { nullptr };
    if (renderingOnAudioThread)
        audioLibraryRandoms.fetch_add (1);
    return nextDefinition (next, "rand")();
}

extern "C" long random()
{
    static std::atomic<long (*)()> next { nullptr };
    if (renderingOnAudioThread)
        audioLibraryRandoms.fetch_add (1);
    return nextDefinition (next, "random")();
}

#ifdef NSP_COUNTS_LOCKS
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    static std::atomic<int (*) (pthread_mutex_t*)> next { nullptr };
    if (renderingOnAudioThread)
        audioLocks.fetch_add (1);
    return nextDefinition (next, "pthread_mutex_lock") (mutex);
}

// A try-lock does not wait, but it is still a lock shared with other threads.
extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    static std::atomic<int (*) (pthread_mutex_t*)> next { nullptr };
    if (renderingOnAudioThread)
        audioLocks.fetch_add (1);
    return nextDefinition (next, "pthread_mutex_trylock") (mutex);
}
#endif

namespace
{
constexpr int32_t halfFrames = 512;
constexpr int blockSize = 64;

struct AudioCounts
{
    int allocations = 0;
    int locks = 0;
    int libraryRandoms = 0;
};

// Counts what a call made on a flagged thread did.
template <class Action>
AudioCounts countedOnAudioThread (Action action)
{
    const AudioCounts before { audioAllocations.load(), audioLocks.load(), audioLibraryRandoms.load() };
    std::thread audio ([&action] {
        AudioThreadScope scope;
        action();
    });
    audio.join();
    return { audioAllocations.load() - before.allocations, audioLocks.load() - before.locks,
             audioLibraryRandoms.load() - before.libraryRandoms };
}
} // namespace

TEST (RealtimeSafety, CountersSeeAllocationsLocksAndLibraryRandomsOfTheAudioThread)
{
    std::mutex mutex;
    const AudioCounts counts = countedOnAudioThread ([&mutex] {
        auto held = std::make_unique<int> (1);
        {
            std::lock_guard lock (mutex);
        }
        if (mutex.try_lock())
            mutex.unlock();
        // Summed as long: two draws may exceed int.
        [[maybe_unused]] volatile long drawn = std::rand() + random();
    });
    EXPECT_EQ (counts.allocations, 2);   // the new and the delete
    EXPECT_EQ (counts.libraryRandoms, 2);
#ifdef NSP_COUNTS_LOCKS
    EXPECT_EQ (counts.locks, 2);
#endif
}

namespace
{
// Two streamed zones in the first group, both playing every key: a stereo one that loops
// inside its preload and a mono one at another rate that plays through.
void addLoopedAndStraightZones (NInstrument& engine, TempFolder& temp)
{
    const auto looped = temp.file ("looped.wav");
    const auto straight = temp.file ("straight.wav");
    ASSERT_TRUE (riff::writeFile (looped, zonetest::countingWave (2, 4000, {}, 100)));
    ASSERT_TRUE (riff::writeFile (straight, zonetest::countingWave (1, 4000, {}, 100, 88200)));
    NZone& loopZone = streamtest::addZoneTo (engine, looped.string());
    loopZone.settings.loopMode = NLoopMode::forwardLoop;
    loopZone.settings.loopStart = 700;
    loopZone.settings.loopEnd = 1900;
    loopZone.preload();
    streamtest::addZoneTo (engine, straight.string());
}
} // namespace

// Notes, releases and steals on streaming voices while the streaming thread refills them
// and the message thread switches groups.
TEST (RealtimeSafety, RenderWithStreamingVoicesNeitherAllocatesNorLocks)
{
    TempFolder temp;
    NInstrument engine;
    streamtest::configureEngine (engine, true, true, halfFrames, 4);
    ASSERT_NO_FATAL_FAILURE (addLoopedAndStraightZones (engine, temp));
    NGroup* second = engine.createGroup ("Second");
    engine.activateGroup (engine.groupAt (0));

    std::atomic<bool> rendering { true };
    std::thread messageThread ([&] {
        for (int i = 0; rendering.load(); ++i)
        {
            if (i % 2 == 0)
                engine.activateGroup (second);
            else
                engine.deactivateGroup (second);
            std::this_thread::yield();
        }
    });

    std::vector<float> left (blockSize), right (blockSize);
    float* outputs[2] = { left.data(), right.data() };
    float loudest = 0.0f;
    // Every note plays both zones, so the third note steals; notes outlast the preload.
    const AudioCounts counts = countedOnAudioThread ([&] {
        for (int block = 0; block < 600; ++block)
        {
            // Posting is the host callback's step before the render, not part of it.
            renderingOnAudioThread = false;
            if (block % 20 == 0)
                engine.postEvent (0x90, 0, static_cast<uint8_t> (48 + block % 24), 100, block % blockSize);
            if (block % 50 == 0)
                engine.postEvent (0x80, 0, static_cast<uint8_t> (48 + (block - 40) % 24), 0, 5);
            renderingOnAudioThread = true;

            engine.render (outputs, 2, blockSize);
            for (float v : left)
                loudest = std::max (loudest, std::abs (v));
        }
    });
    rendering.store (false);
    messageThread.join();

    EXPECT_EQ (counts.allocations, 0);
#ifdef NSP_COUNTS_LOCKS
    EXPECT_EQ (counts.locks, 0);
#endif
    EXPECT_GT (loudest, 0.0f);
}

// The host's callback (its events added, then the render) under load: a block of 5,000
// host events, notes and controllers posted by another thread, settings changed and
// published by a third, controller 121 from the host, groups switched by controller and by
// the message thread, and random zone picks.
TEST (RealtimeSafety, HostCallbackWithOtherThreadsAtWorkNeitherAllocatesNorLocks)
{
    constexpr int hostBlockSize = 512;
    constexpr int blocks = 300;
    constexpr int floodBlock = 40;
    constexpr int floodEvents = 5000;

    TempFolder temp;
    NInstrument engine;
    streamtest::configureEngine (engine, true, true, halfFrames, 8);
    ASSERT_NO_FATAL_FAILURE (addLoopedAndStraightZones (engine, temp));
    engine.groupAt (0)->settings.layerMode = NLayerMode::randomRobin;   // a random pick per note
    engine.activateGroup (engine.groupAt (0));
    // Sounds while controller 20 is 64 or more.
    NGroup* switched = engine.createGroup ("Switched");
    switched->settings.selectMode = NSelectMode::controller;
    switched->settings.selectController = 20;
    switched->settings.selectValueLow = 64;
    switched->settings.selectValueHigh = 127;
    NGroup* manual = engine.createGroup ("Manual");
    manual->settings.selectMode = NSelectMode::manual;
    storeField (engine.settings.filterType, NFilterType::lowPass);
    engine.updateSettings();

    std::atomic<bool> rendering { true };
    std::thread poster ([&] {
        for (int i = 0; rendering.load(); ++i)
        {
            const auto key = static_cast<uint8_t> (40 + i % 30);
            engine.postEvent (0x90, 0, key, 90);
            engine.postEvent (0xB0, 0, static_cast<uint8_t> (i % 2 == 0 ? 1 : 11), static_cast<uint8_t> (i % 128), i % 64);
            engine.postEvent (0x80, 0, key, 0, 200);
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });
    std::thread settingsThread ([&] {
        for (int i = 0; rendering.load(); ++i)
        {
            storeField (engine.settings.filterType, i % NFilterType::names.size());   // every type in turn
            storeField (engine.settings.filterCutoff, static_cast<float> (i % 10) / 10.0f);
            storeField (engine.settings.volume, -static_cast<float> (i % 20));
            storeField (engine.settings.lfoShape, i % NLfoShape::names.size());
            engine.updateSettings();
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });
    std::thread messageThread ([&] {
        for (int i = 0; rendering.load(); ++i)
        {
            if (i % 2 == 0)
                engine.activateGroup (manual);
            else
                engine.deactivateGroup (manual);
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }
    });

    std::vector<float> left (hostBlockSize), right (hostBlockSize);
    float* outputs[2] = { left.data(), right.data() };
    float loudest = 0.0f;
    const AudioCounts counts = countedOnAudioThread ([&] {
        for (int block = 0; block < blocks; ++block)
        {
            if (block == floodBlock)
            {
                // Notes on and off, controller switches and resets spread over the block.
                for (int i = 0; i < floodEvents; ++i)
                {
                    const auto offset = static_cast<uint32_t> (i * hostBlockSize / floodEvents);
                    const auto key = static_cast<uint8_t> (36 + i % 48);
                    switch (i % 5)
                    {
                        case 0: engine.addHostEvent (0x90, 0, key, 100, offset); break;
                        case 1: engine.addHostEvent (0x80, 0, key, 0, offset); break;
                        case 2: engine.addHostEvent (0xB0, 0, 20, static_cast<uint8_t> (i % 128), offset); break;
                        case 3: engine.addHostEvent (0xB0, 0, i % 1000 == 3 ? 121 : 64, static_cast<uint8_t> (i % 128), offset); break;
                        default: engine.addHostEvent (0xE0, 0, 0, static_cast<uint8_t> (i % 128), offset); break;
                    }
                }
            }
            else
            {
                engine.addHostEvent (0x90, 0, static_cast<uint8_t> (48 + block % 24), 100, static_cast<uint32_t> (block % hostBlockSize));
                engine.addHostEvent (0xB0, 0, 20, static_cast<uint8_t> (block % 2 == 0 ? 100 : 0), 7);
                if (block % 50 == 25)
                    engine.addHostEvent (0xB0, 0, 121, 0, 300);
                engine.addHostEvent (0x80, 0, static_cast<uint8_t> (48 + (block + 12) % 24), 0, 400);
            }
            engine.render (outputs, 2, hostBlockSize);
            for (float v : left)
                loudest = std::max (loudest, std::abs (v));
        }
    });
    rendering.store (false);
    poster.join();
    settingsThread.join();
    messageThread.join();

    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.libraryRandoms, 0);
#ifdef NSP_COUNTS_LOCKS
    EXPECT_EQ (counts.locks, 0);
#endif
    EXPECT_EQ (engine.droppedHostEvents(), 0u);
    EXPECT_EQ (engine.droppedPostedEvents(), 0u);
    EXPECT_GT (loudest, 0.0f);
}
