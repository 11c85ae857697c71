#pragma once

#include "instrument/NSharedInstrumentFile.h"
#include "instrument/NSoundFile.h"
#include "instrument/NSoundDataRegistry.h"
#include "instrument/NZoneOwner.h"
#include "instrument/NZoneSettings.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

class NGroup;

// [any] Whether a zone repeats its loop: NLoopMode::forwardLoop or any code above it (no
// loop and one-shot play through) and a loop with frames in it. The stream fills and both kinds of voice follow
// this one rule, so a sound plays alike streamed and in memory.
inline bool repeatsLoop (int32_t loopMode, uint64_t loopStart, uint64_t loopEnd)
{
    return loopMode >= NLoopMode::forwardLoop && loopStart < loopEnd;
}

// One sample placed in a group: its settings record, the sound it reads, the sample data
// it holds and the values derived from its settings and its group's settings, which the
// voices read on every sample. In memory mode the data is the whole sound; when the
// instrument streams from disk it is a preload of preloadFrames frames from sampleStart,
// and the zone refills the disk voices' stream buffers from the sound on request.
//
// Sample data is interleaved (one value per channel and frame) as 16-bit integers or as
// floats, as sixteenBit says. It changes only on the loader thread while the engine is
// busy, so the audio thread reads it without a lock. Memory zones of one instrument read
// that read the same frames of the same sound (the whole sound, or the same preload) share
// one immutable copy of its data (the owner's sharedSoundData). The last zone to let go of
// shared data frees it, on the thread that replaces or destroys the zone, never the audio
// thread.
class NZone
{
public:
    // [loader] An empty zone of the instrument: record zeroed, no group, no sound, no data,
    // not loaded.
    explicit NZone (NZoneOwner& owner);

    // [loader; allocates, locks, reads disk] Engine busy; reads the sound. A zone of the WAV
    // file at path, or, when file is given, of the sample stored at position in that open
    // instrument file (path unused). loaded tells whether the sound could be read.
    NZone (NZoneOwner& owner, const std::string& path, std::shared_ptr<NSharedInstrumentFile> file, uint64_t position);

    // [loader; allocates, locks] Audio stopped, or in the engine's destruction; waits for a
    // running stream service. Stops every sounding voice of the instrument first, so no
    // voice or fill keeps reading the zone.
    ~NZone();

    NZone (const NZone&) = delete;
    NZone& operator= (const NZone&) = delete;

    // [loader; allocates, locks, reads disk] Engine busy; reads the sound. Replaces the
    // sound and its data. A zone's first sound also resets its envelope and loop mode;
    // every sound sets sampleEnd and the loop points and is preloaded (streaming) or read
    // whole. A sound that cannot be opened or has no frames leaves the zone not loaded and
    // without data.
    bool loadSound (const std::string& path, std::shared_ptr<NSharedInstrumentFile> file, uint64_t position);

    // [loader; allocates, locks, reads disk] Engine busy; reads the sound. Replaces the
    // data with preloadFrames frames from sampleStart, the loop unrolled as a fill unrolls
    // it; nothing when the sound cannot be opened or the owner reads headers only. While
    // the owner's sharedSoundData is open it takes the preload another zone read
    // completely from the same frames instead.
    void preload();

    // [loader; allocates, locks, reads disk] Engine busy; reads the sound. Replaces the
    // data with every frame of the sound; nothing when the sound cannot be opened or the
    // owner reads headers only. While the owner's sharedSoundData is open it takes the
    // data that another zone read completely from the same source, sample type, channel
    // and frame counts, instead of reading it.
    void loadWhole();

    // [loader; allocates, locks, reads disk] Engine busy. Fits sampleStart, sampleEnd,
    // loopStart and loopEnd to the sound so that sampleStart < sampleEnd and loopStart <
    // loopEnd; a streaming zone is preloaded again from the new sampleStart, reading the
    // sound. Nothing for a zone without frames.
    void clampPositions();

    // [any; allocates, locks, reads disk] The engine's stream service: the streaming
    // thread, or the thread that renders offline (a bounce, a tool); blocks on file I/O and on
    // the shared instrument file's mutex; a WAV file is opened and closed again. Writes
    // preloadFrames frames of the sound from position into the destination, which holds at
    // least that many frames in the sound's channel count (fewer frames are written when it
    // is shorter). A looping zone (repeatsLoop) continues at loopStart whenever it
    // reaches loopEnd, so the buffer plays straight through; a position beyond loopEnd is
    // first wrapped into the loop. Returns the position at which the next fill continues.
    // Frames the sound does not deliver (the end of the file) are left untouched.
    uint64_t fillStreamBuffer (uint64_t position, std::span<int16_t> destination);
    uint64_t fillStreamBuffer (uint64_t position, std::span<float> destination);

    // [audio] The frame at index, limited to the last frame held (of the whole sound, or of
    // the preload); 16-bit data is scaled by 1/32768 and a mono zone gives the same value
    // left and right. Silence without data. Inline: the voices call it four times per
    // sample.
    void readZoneFrame (uint64_t index, float& left, float& right) const;

    // [any] Recomputes the derived values from the record, the group's scales, volume and
    // pan and the engine's sample rate; each value is written whole, so a voice may see
    // some old and some new values for a sample.
    void recomputeZone();

    // [any] While no load runs: the sound (sample rate, channel count, frames), none
    // before the first loadSound.
    const NSoundFile* soundFile() const { return sound.get(); }
    // [any] While no load runs: the sound's sample rate as read by loadSound, which a
    // fill's reopening of the sound on the streaming thread does not touch.
    int32_t soundSampleRate() const { return loadedSampleRate; }

    // [any] While no load runs: the data held, in the zone's sample type (the span of
    // the other type is empty), and its length in frames. Valid until the zone's next load;
    // other zones may hold the same data.
    std::span<const int16_t> int16Data() const { return data16; }
    std::span<const float> floatData() const { return dataFloat; }
    uint64_t heldFrameCount() const { return heldFrames; }

    NZoneSettings settings {};

    // Derived values: written by recomputeZone, read by the voices on the audio thread.
    std::atomic<float> attackCoefficient { 0.0f };
    std::atomic<float> decayCoefficient { 0.0f };
    std::atomic<float> releaseCoefficient { 0.0f };
    std::atomic<float> sustainGain { 0.0f };
    std::atomic<float> leftPanGain { 0.0f };
    std::atomic<float> rightPanGain { 0.0f };
    std::atomic<float> zoneGain { 0.0f };

    NZoneOwner& owner;
    NGroup* group = nullptr;   // set by NGroup::addZone
    bool loaded = false;
    bool mono = false;         // the sound has one channel

    // The instrument's settings when the zone was made.
    const bool streaming;          // diskStreaming: hold a preload, refill stream buffers
    const bool sixteenBit;         // sixteenBitSamples: data as 16-bit integers, else floats
    const int32_t preloadFrames;   // the stream buffer length the voices use

private:
    // Returns the file position after the frames filled; framesRead, when given, counts
    // the frames the file delivered.
    template <class Sample>
    uint64_t fill (uint64_t position, std::span<Sample> destination, uint64_t* framesRead = nullptr);
    template <class Sample>
    uint64_t readIntoBuffer (std::span<Sample> destination, uint64_t frames, uint64_t offset);
    // Reopens the sound, calls step with a value of the zone's sample type and closes the
    // sound again; nothing when the sound cannot be opened or the owner reads headers only.
    template <class Step>
    void withOpenSound (Step step);
    template <class Sample>
    void preloadAs();
    template <class Sample>
    void loadWholeAs();
    // Zero-filled data for frames frames in the open sound's channel count.
    template <class Sample>
    std::shared_ptr<std::vector<Sample>> freshData (uint64_t frames) const;
    // Holds data, frames frames in the open sound's channel count, letting go of the data
    // held before (which frees it when no other zone holds it).
    template <class Sample>
    void hold (NSoundDataRegistry::Data<Sample> data, uint64_t frames);
    void freeData();
    // The open sound's identity for sharing its whole data, and for sharing its preload.
    NSoundDataKey wholeSoundKey() const;
    NSoundDataKey preloadKey() const;
    // Opens the sound again after a close; false when there is none or it cannot be read.
    bool reopenSound();
    // Locked while the zone reads from a shared instrument file, else not locked.
    std::unique_lock<std::mutex> lockSharedFile() const;

    // Declared before the sound so the sound goes first: it reads from the shared file.
    std::shared_ptr<NSharedInstrumentFile> sharedFile;
    std::unique_ptr<NSoundFile> sound;
    uint64_t embeddedPosition = 0;   // where sharedFile holds the sound
    // The data's owners, and views of it that the audio thread reads without touching them.
    NSoundDataRegistry::Data<int16_t> owned16;
    NSoundDataRegistry::Data<float> ownedFloat;
    std::span<const int16_t> data16;
    std::span<const float> dataFloat;
    uint64_t heldFrames = 0;
    uint32_t valuesPerFrame = 1;
    int32_t loadedSampleRate = 0;
};

inline void NZone::readZoneFrame (uint64_t index, float& left, float& right) const
{
    if (heldFrames == 0)
    {
        left = right = 0.0f;
        return;
    }
    const uint64_t first = std::min (index, heldFrames - 1) * valuesPerFrame;
    const uint64_t second = first + valuesPerFrame - 1;   // the same value again for mono
    if (sixteenBit)
    {
        constexpr float scale = 1.0f / 32768.0f;
        left = static_cast<float> (data16[first]) * scale;
        right = static_cast<float> (data16[second]) * scale;
    }
    else
    {
        left = dataFloat[first];
        right = dataFloat[second];
    }
}
