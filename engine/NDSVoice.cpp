#include "engine/NDSVoice.h"

#include "engine/NInstrument.h"
#include "engine/NInterpolation.h"
#include "engine/NStreamReadPosition.h"
#include "engine/NStreamingThread.h"
#include "instrument/NSettingsField.h"
#include "instrument/NZone.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
size_t halfValueCount (int32_t halfFrames)
{
    return static_cast<size_t> (halfFrames) * 2;
}

uint64_t packWord (uint32_t generation, uint32_t fills)
{
    return (uint64_t { generation } << 32) | fills;
}

uint32_t generationOf (uint64_t word)
{
    return static_cast<uint32_t> (word >> 32);
}

uint32_t fillsOf (uint64_t word)
{
    return static_cast<uint32_t> (word);
}
}

size_t NDSVoice::halvesBytes (int32_t halfFrames, bool sixteenBitHalves)
{
    constexpr size_t cacheLine = 64;
    const size_t bytes = 2 * halfValueCount (halfFrames) * (sixteenBitHalves ? sizeof (int16_t) : sizeof (float));
    return (bytes + cacheLine - 1) / cacheLine * cacheLine;
}

NDSVoice::NDSVoice (NInstrument& engine, int32_t halfFrameCount, bool sixteenBitHalves, std::byte* halves)
    : NVoice (engine), halfFrames (halfFrameCount)
{
    const size_t values = halfValueCount (halfFrames);
    if (sixteenBitHalves)
    {
        int16Halves[0] = reinterpret_cast<int16_t*> (halves);
        int16Halves[1] = int16Halves[0] + values;
    }
    else
    {
        floatHalves[0] = reinterpret_cast<float*> (halves);
        floatHalves[1] = floatHalves[0] + values;
    }
}

std::span<const int16_t> NDSVoice::int16Half (int half) const
{
    if (int16Halves[half] == nullptr)
        return {};
    return { int16Halves[half], halfValueCount (halfFrames) };
}

std::span<const float> NDSVoice::floatHalf (int half) const
{
    if (floatHalves[half] == nullptr)
        return {};
    return { floatHalves[half], halfValueCount (halfFrames) };
}

bool NDSVoice::start (NZone* zone, uint8_t key, uint8_t velocity, uint8_t channelTag)
{
    const bool fullStart = zone != nullptr && ! isStealing() && ! isActive();
    if (! NVoice::start (zone, key, velocity, channelTag))
        return false;
    if (! fullStart)
        return true;

    bufferFrames = halfFrames;
    streamPosition = 0.0;
    playingFill = -1;
    readyFills = 0;
    requestedFills = 2;
    ++generation;
    // The fills continue after the preload; a fill wraps a position past loopEnd into the
    // loop, as the preload unrolled it.
    requestZone.store (zone);
    requestPosition.store (loadField (zone->settings.sampleStart) + static_cast<uint64_t> (halfFrames));
    foreseeFills();
    requestWord.store (packWord (generation, requestedFills));
    postRequest();
    return true;
}

void NDSVoice::postRequest()
{
    // A wake-up refused at the semaphore's maximum leaves the request in its word: one
    // of the wake-ups already counted serves it.
    NStreamingThread::requestService();
}

void NDSVoice::foreseeFills()
{
    // The steady clock is read without a system call or a lock; a voice not yet pitched
    // is taken to play at its recorded pitch.
    const double framesPerSecond = std::max (increment, 1.0 / 1024.0) * std::max (static_cast<double> (engine().getSampleRate()), 1.0);
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
    fillZeroDue.store (now + static_cast<int64_t> (1e9 * (halfFrames - streamPosition) / framesPerSecond), std::memory_order_relaxed);
    fillNanoseconds.store (static_cast<int64_t> (1e9 * halfFrames / framesPerSecond), std::memory_order_relaxed);
}

int64_t NDSVoice::nextFillDue() const
{
    if (! isActive())
        return noFillDue;
    const uint64_t request = requestWord.load (std::memory_order_acquire);
    const bool sameStart = generationOf (request) == servedGeneration;
    const uint32_t made = sameStart ? servedFills : 0;
    if ((sameStart ? servedZone : requestZone.load()) == nullptr || made >= fillsOf (request))
        return noFillDue;
    return fillZeroDue.load (std::memory_order_relaxed) + int64_t { made } * fillNanoseconds.load (std::memory_order_relaxed);
}

bool NDSVoice::fillIsReady (int64_t fill)
{
    if (fill < readyFills)
        return true;
    if (fillIsPublished (fill) || ! engine().rendersOffline())
        return fill < readyFills;
    engine().makeFillNow (*this, fill);
    return fillIsPublished (fill);
}

bool NDSVoice::fillIsPublished (int64_t fill)
{
    const uint64_t completed = completedWord.load (std::memory_order_acquire);
    if (generationOf (completed) == generation)
        readyFills = fillsOf (completed);
    return fill < readyFills;
}

void NDSVoice::readInterpolated (double roundedPosition, float& left, float& right)
{
    // The stream moves as the voice's position moved, also when a stolen voice started
    // its next note within the render step.
    streamPosition += stepTaken;
    stepTaken = 0.0;
    const double at = roundedPosition + streamFramesAhead (streamPosition, position);
    if (at >= halfFrames)
    {
        // The reads only move forward; a read rounded back across a boundary stays in the
        // buffer it reached.
        const auto fill = static_cast<int64_t> (std::trunc ((at - halfFrames) / halfFrames));
        if (fill > playingFill)
            enterFill (fill);
    }
    // Both channels in one go where all four neighbours lie in the buffer playing; the
    // frame reads handle the buffer's edges.
    if (! mono && isInterpolationMode (interpolationMode)
        && interpolateStereoAt (playingFrames(), at, halfFrames, interpolationMode, left, right))
        return;
    NVoice::readInterpolated (at, left, right);
}

bool NDSVoice::streamWindow (StreamWindow& window)
{
    if (! isInterpolationMode (interpolationMode))
        return false;
    const double next = streamPosition + stepTaken;
    const double framesAhead = streamFramesAhead (next, position);
    const double firstRead = static_cast<float> (position) + framesAhead;
    // The buffer playing holds the stream positions from bufferStart for halfFrames frames;
    // stopping two frames short of its end keeps a chunk clear of the switch to the next,
    // also for reads that rounding moves by a fraction of a frame.
    const double bufferStart = playingFill < 0 ? 0.0 : static_cast<double> (halfFrames) * static_cast<double> (playingFill + 1);
    const double limit = bufferStart + halfFrames - 2.0;
    if (! (firstRead >= bufferStart && next >= bufferStart && next < limit))
        return false;
    const NStereoFrames frames = playingFrames();
    if (frames.frames < 4)
        return false;
    window = { frames, next, bufferStart, limit, framesAhead };
    return true;
}

NStereoFrames NDSVoice::playingFrames()
{
    if (playingFill < 0)
    {
        NStereoFrames preload = mono ? zoneOneChannelFrames (*currentZone) : zoneStereoFrames (*currentZone);
        preload.frames = std::min<uint64_t> (preload.frames, static_cast<uint64_t> (halfFrames));
        return preload;
    }
    if (! fillIsReady (playingFill))
        return {};
    const auto half = static_cast<size_t> (playingFill % 2);
    return { int16Halves[half], floatHalves[half], static_cast<uint64_t> (halfFrames), mono ? 1 : 2 };
}

void NDSVoice::enterFill (int64_t fill)
{
    // The last frame before the switch is the left neighbour of the first one after it.
    readFrame (halfFrames - 1, previousFrame[0], previousFrame[1], false);
    playingFill = fill;

    // Every fill up to the one after this is now free to be written.
    const auto wanted = static_cast<uint32_t> (std::max<int64_t> (fill + 2, requestedFills));
    if (wanted != requestedFills)
    {
        requestedFills = wanted;
        foreseeFills();
        requestWord.store (packWord (generation, requestedFills), std::memory_order_release);
        postRequest();
    }
    if (! fillIsReady (fill))
        engine().countStreamUnderrun();
}

void NDSVoice::readFrame (int64_t index, float& left, float& right, bool otherBuffer)
{
    const int64_t fill = otherBuffer ? playingFill + 1 : playingFill;
    if (fill < 0)
    {
        currentZone->readZoneFrame (static_cast<uint64_t> (index), left, right);
        return;
    }
    if (! fillIsReady (fill))
    {
        left = right = 0.0f;
        return;
    }
    readHalfFrame (static_cast<int> (fill % 2), std::clamp<int64_t> (index, 0, halfFrames - 1), left, right);
}

void NDSVoice::readHalfFrame (int half, int64_t index, float& left, float& right) const
{
    const auto first = static_cast<size_t> (mono ? index : 2 * index);
    const size_t second = mono ? first : first + 1;
    if (int16Halves[half] != nullptr)
    {
        constexpr float scale = 1.0f / 32768.0f;
        left = static_cast<float> (int16Halves[half][first]) * scale;
        right = static_cast<float> (int16Halves[half][second]) * scale;
    }
    else
    {
        left = floatHalves[half][first];
        right = floatHalves[half][second];
    }
}

bool NDSVoice::serviceNextFill()
{
    if (! isActive())
        return false;
    const uint64_t request = requestWord.load (std::memory_order_acquire);
    const uint32_t requestGeneration = generationOf (request);
    if (requestGeneration != servedGeneration)
    {
        // A newer start: its zone and position were stored before its word. Should the
        // voice start again meanwhile, what is read here belongs to a later start and the
        // fills made from it are dropped below.
        servedGeneration = requestGeneration;
        servedZone = requestZone.load();
        filePosition = requestPosition.load();
        servedFills = 0;
    }
    if (servedZone == nullptr || servedFills >= fillsOf (request))
        return false;

    const int half = static_cast<int> (servedFills % 2);
    if (int16Halves[half] != nullptr)
        filePosition = servedZone->fillStreamBuffer (filePosition, std::span<int16_t> (int16Halves[half], halfValueCount (halfFrames)));
    else
        filePosition = servedZone->fillStreamBuffer (filePosition, std::span<float> (floatHalves[half], halfValueCount (halfFrames)));
    ++servedFills;

    // A fill for a start that has been replaced is not published.
    if (generationOf (requestWord.load()) == servedGeneration)
        completedWord.store (packWord (servedGeneration, servedFills), std::memory_order_release);
    return true;
}

bool NDSVoice::serviceUntilMade (int64_t fill)
{
    while (! fillIsPublished (fill))
        if (! serviceNextFill())
            return false;
    return true;
}

void NDSVoice::forgetZone (const NZone& zone)
{
    if (servedZone == &zone)
        servedZone = nullptr;
    NZone* expected = const_cast<NZone*> (&zone);
    requestZone.compare_exchange_strong (expected, nullptr);
}
