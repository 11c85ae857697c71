// Proves that a render neither allocates nor waits on a lock: this test binary replaces
// the global allocation functions and, outside the sanitizer builds (whose runtimes own
// the lock functions), the blocking mutex lock, and counts the calls made on a thread
// flagged as the audio thread while it renders.

#include "StreamRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
#define NSP_COUNTS_LOCKS 1
#include <dlfcn.h>
#include <pthread.h>
#endif

namespace
{
thread_local bool renderingOnAudioThread = false;
std::atomic<int> audioAllocations { 0 };
std::atomic<int> audioLocks { 0 };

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

#ifdef NSP_COUNTS_LOCKS
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using LockFunction = int (*) (pthread_mutex_t*);
    static std::atomic<LockFunction> next { nullptr };
    LockFunction lock = next.load();
    if (lock == nullptr)
    {
        lock = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        next.store (lock);
    }
    if (renderingOnAudioThread)
        audioLocks.fetch_add (1);
    return lock (mutex);
}
#endif

namespace
{
constexpr int32_t halfFrames = 512;
constexpr int blockSize = 64;

// Counts what a call made on a flagged thread did.
template <class Action>
std::pair<int, int> countedOnAudioThread (Action action)
{
    const int allocationsBefore = audioAllocations.load();
    const int locksBefore = audioLocks.load();
    std::thread audio ([&action] {
        AudioThreadScope scope;
        action();
    });
    audio.join();
    return { audioAllocations.load() - allocationsBefore, audioLocks.load() - locksBefore };
}
} // namespace

TEST (RealtimeSafety, CountersSeeAllocationsAndLocksOfTheAudioThread)
{
    std::mutex mutex;
    [[maybe_unused]] const auto [allocations, locks] = countedOnAudioThread ([&mutex] {
        auto held = std::make_unique<int> (1);
        std::lock_guard lock (mutex);
    });
    EXPECT_EQ (allocations, 2);   // the new and the delete
#ifdef NSP_COUNTS_LOCKS
    EXPECT_EQ (locks, 1);
#endif
}

// Notes, releases and steals on streaming voices while the streaming thread refills them
// and the message thread switches groups.
TEST (RealtimeSafety, RenderWithStreamingVoicesNeitherAllocatesNorLocks)
{
    TempFolder temp;
    NInstrument engine;
    streamtest::configureEngine (engine, true, true, halfFrames, 4);
    const auto looped = temp.file ("looped.wav");
    const auto straight = temp.file ("straight.wav");
    ASSERT_TRUE (riff::writeFile (looped, zonetest::countingWave (2, 4000, {}, 100)));
    ASSERT_TRUE (riff::writeFile (straight, zonetest::countingWave (1, 4000, {}, 100, 88200)));
    NZone& loopZone = streamtest::addZoneTo (engine, looped.string());
    loopZone.settings.loopMode = 2;
    loopZone.settings.loopStart = 700;
    loopZone.settings.loopEnd = 1900;
    loopZone.preload();
    streamtest::addZoneTo (engine, straight.string());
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
    [[maybe_unused]] const auto [allocations, locks] = countedOnAudioThread ([&] {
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

    EXPECT_EQ (allocations, 0);
#ifdef NSP_COUNTS_LOCKS
    EXPECT_EQ (locks, 0);
#endif
    EXPECT_GT (loudest, 0.0f);
}
