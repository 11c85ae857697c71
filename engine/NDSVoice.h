#pragma once

#include "engine/NVoice.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

// A voice that plays its zone's preload and then two stream buffers ("halves") of its
// own, which the streaming thread refills from the sound file while the other half plays.
//
// The fills of one start are numbered 0, 1, 2, ...: fill n goes into half n % 2 and
// continues the file where fill n - 1 ended. The voice plays fill e after the preload's
// end and asks for fills up to e + 1, so the streaming thread never writes the half the
// voice reads. Requests and completions travel in two atomic words (start generation and
// fill count), so the audio thread neither locks nor waits for the disk; a fill made for
// an earlier start is never published. In real time a half that is reached before its
// fill is done plays silence until the fill arrives and is counted as an underrun by the
// engine; offline the render has the fill made then (the engine's makeFillNow).
class NDSVoice : public NVoice
{
public:
    // [any] The bytes both halves take: halfFrames frames of two channels each, as 16-bit
    // integers or as floats, rounded up to a cache line.
    static size_t halvesBytes (int32_t halfFrames, bool sixteenBitHalves);

    // [any; allocates] Made by the engine's createVoices, audio stopped. The halves live in
    // halves, halvesBytes zeroed bytes the engine owns and keeps until the voice is gone.
    NDSVoice (NInstrument& engine, int32_t halfFrames, bool sixteenBitHalves, std::byte* halves);

    int32_t halfFrameCount() const { return halfFrames; }   // [any]

    // [any] The interleaved values of half 0 or 1 in the voice's sample format; the span of
    // the other format is empty. Their values are read by the render for a half it plays
    // and written by the stream service for the other.
    std::span<const int16_t> int16Half (int half) const;
    std::span<const float> floatHalf (int half) const;

    // [audio] A full start asks the streaming thread for both halves, from the frame after
    // the preload, after the voice is marked active.
    bool start (NZone* zone, uint8_t key, uint8_t velocity, uint8_t channelTag) override;

    // [any; allocates, locks, reads disk] Under the engine's stream lock, from its
    // serviceStreams (the streaming thread, or an offline render); blocks on file I/O and
    // on a shared instrument file's lock, and a WAV sound is opened again (the C library
    // allocates). Makes the next fill the voice asked for, if any; true when it made one.
    bool serviceNextFill();

    // [audio; allocates, reads disk] Under the engine's stream lock, from its makeFillNow
    // (an offline render). Makes the fills the voice asked for, in order, until fill is
    // done for its latest start; false when none is left to make before it.
    bool serviceUntilMade (int64_t fill);

    // [any] Under the engine's stream lock (the stream service's order). When, on the steady
    // clock in nanoseconds, the voice reaches the next fill it asked for that is not made,
    // as its last start or change of buffer foresaw at its pitch then; noFillDue when it
    // asked for none.
    int64_t nextFillDue() const;
    static constexpr int64_t noFillDue = INT64_MAX;

    // [any] Under the engine's stream lock, voice stopped (from the engine's releaseZone, on
    // the thread that destroys the zone). Forgets zone, which is about to be destroyed, so
    // no later fill reads it.
    void forgetZone (const NZone& zone);

protected:
    // The position (the voice's, rounded to single precision) is read in the stream: the
    // same frames and fraction a voice playing from memory reads.
    void readInterpolated (double roundedPosition, float& left, float& right) override;
    void readFrame (int64_t index, float& left, float& right, bool otherBuffer) override;
    bool streamWindow (StreamWindow& window) override;
    void setStreamPosition (double position) override { streamPosition = position; }

private:
    // What the streaming thread has made for this start: whether fill e is ready to read.
    // Offline a fill that is not has it made first.
    bool fillIsReady (int64_t fill);
    bool fillIsPublished (int64_t fill);
    // The data of the buffer playing (the preload or a ready fill), of two channels or of
    // the zone's one; none while its fill is not ready.
    NStereoFrames playingFrames();
    void readHalfFrame (int half, int64_t index, float& left, float& right) const;
    void enterFill (int64_t fill);
    void postRequest();
    void foreseeFills();

    const int32_t halfFrames;
    float* floatHalves[2] = { nullptr, nullptr };
    int16_t* int16Halves[2] = { nullptr, nullptr };

    // [audio]
    double streamPosition = 0.0;   // frames played since the start: 0 .. B is the preload
    int64_t playingFill = -1;      // -1 while the preload plays
    uint32_t generation = 0;
    uint32_t requestedFills = 0;
    uint32_t readyFills = 0;       // fills known to be complete, for this start

    // Audio thread to streaming thread: zone and first file position of the latest start,
    // stored before the request word that names its generation.
    std::atomic<NZone*> requestZone { nullptr };
    std::atomic<uint64_t> requestPosition { 0 };
    std::atomic<uint64_t> requestWord { 0 };     // generation << 32 | fills asked for
    // When fill 0 of the start is reached and how long a fill plays, in steady-clock
    // nanoseconds, as foreseen at the latest request: the stream service's order only.
    std::atomic<int64_t> fillZeroDue { 0 };
    std::atomic<int64_t> fillNanoseconds { 0 };
    // Streaming thread to audio thread.
    std::atomic<uint64_t> completedWord { 0 };   // generation << 32 | fills made

    // The stream service's, under the engine's stream lock (the streaming thread, or an
    // offline render).
    NZone* servedZone = nullptr;
    uint32_t servedGeneration = 0;
    uint32_t servedFills = 0;
    uint64_t filePosition = 0;
};
