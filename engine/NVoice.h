#pragma once

#include "engine/NEngineRun.h"
#include "engine/NEnvelopeAhead.h"
#include "engine/NStereoFrames.h"

#include <atomic>
#include <cstdint>

class NInstrument;
class NZone;

// One voice of the engine: plays one zone at one pitch from sample data in memory, with
// interpolation, an attack-decay-sustain-release envelope, velocity, zone and group gains,
// glide, loops and a pending note to start after a steal. The engine state it follows
// (settings, sample rate, pitch bend, LFO) is read from the engine that made it.
//
// No operation allocates or locks. The render drives the voices; outside it, the engine
// releases or stops them, and others look at them, only while no render runs (audio
// paused or stopped).
class NVoice
{
public:
    // [any] Made by the engine's createVoices, audio stopped.
    explicit NVoice (NInstrument& engine) : owningEngine (engine) {}
    virtual ~NVoice() = default;

    NVoice (const NVoice&) = delete;
    NVoice& operator= (const NVoice&) = delete;

    // [audio] Starts the zone on an idle voice (a full start), or moves a sounding voice to
    // the new key without restarting its sample (a legato transition). While the voice
    // fades for a steal the note is only recorded as pending. False for no zone and while
    // stealing.
    virtual bool start (NZone* zone, uint8_t key, uint8_t velocity, uint8_t channelTag);

    // [audio] One output sample at the engine's current values. False, with the outputs
    // untouched, when the voice is idle or this sample ended it.
    virtual bool render (float& left, float& right);

    // [audio] The samples from..to-1 of a run into left and right (indexed like input), as
    // render would make them one after the other. Returns the sample it stopped before: at
    // the sample that ended the voice (not written), or after a sample in which a stolen
    // voice started its pending note, since that note may sound on another output pair.
    int renderRun (const NPitchInput& input, int from, int to, float* left, float* right);

    // [any] From the render, or while no render runs.
    virtual NZone* zone() const { return currentZone; }

    // [any] An atomic flag (the streaming thread skips voices that are not sounding).
    virtual bool isActive() const { return active.load (std::memory_order_relaxed); }
    // [any] From the render, or while no render runs: a plain flag the render writes.
    virtual bool isReleasing() const { return releasing; }

    // [any] From the render, or while no render runs (the engine's releaseActiveVoices).
    // Starts the release of a sounding voice at its zone's release rate.
    virtual void release();

    // [audio] Starts the fast release of a sounding voice.
    virtual void kill();

    // [any] From the render, or while no render runs (the engine's stopAllVoicesNow). Ends
    // the voice at once; a stolen voice then starts its pending note.
    virtual void finish();

    // [audio] Fades a sounding voice out fast so that the note given to start next plays
    // after the fade. Stealing a voice that is already fading ends it at once.
    virtual void steal();

    // [any] From the render, or while no render runs. Whether the voice fades for a steal
    // (not a slot of its own: a plain query).
    bool isStealing() const { return stealing; }

    // [any] From the render, or while no render runs (the engine's stopAllVoicesNow).
    // Forgets the note a stolen voice was to start; the fade goes on at the zone's
    // release rate.
    virtual void cancelPending();

    // [any] From the render, or while no render runs.
    virtual uint8_t key() const { return currentKey; }
    virtual uint8_t channelTag() const { return currentChannelTag; }

    // [any] From the render, or while no render runs. Milliseconds; the oldest voice is
    // stolen first.
    virtual double startTime() const { return startTimeMs; }
    virtual void setStartTime (double milliseconds) { startTimeMs = milliseconds; }   // [audio]

    // [any] From the render, or while no render runs. Set when a note-off arrives while
    // the sustain pedal is down.
    virtual bool isSustained() const { return sustained; }
    virtual void setSustained (bool isSustained) { sustained = isSustained; }   // [audio]

    // [any] From the render, or while no render runs. Whether the voice fades for a steal
    // and its pending note is this key, with this channel tag or the tag 0.
    virtual bool matchesPending (uint8_t key, uint8_t channelTag) const;

    // [audio] Before a run: the envelope chain the run will step, its stage none while the
    // voice is idle, attacks or holds its level. The engine steps it together with other
    // voices' (NEnvelopeStepper); the run takes the levels where they continue its own.
    NEnvelopeAhead& envelopeToStepAhead();

    // [any] Audio stopped: set by the engine's createVoices. The bit of the owning engine's
    // set of sounding voices that every start sets, so that the engine renders only those.
    void setSoundingFlag (uint64_t* word, uint64_t bit)
    {
        soundingWord = word;
        soundingBit = bit;
    }

protected:
    // The interpolated stereo value at a fractional frame position.
    virtual void readInterpolated (double position, float& left, float& right);

    // One stereo frame of the zone's data, the index limited to the frames held. A disk
    // voice reads its stream buffers instead, the other one when otherBuffer is set.
    virtual void readFrame (int64_t index, float& left, float& right, bool otherBuffer);

    NInstrument& engine() const { return owningEngine; }

    // Where a disk voice's next samples read: the buffer playing (the preload or a ready
    // fill), the stream position of the next sample, the stream position of the buffer's
    // first frame, the position below which a sample still reads that buffer without
    // the switch to the next one, and the whole frames from the voice's position of the
    // next sample to its stream position.
    struct StreamWindow
    {
        NStereoFrames frames;
        double next = 0.0;
        double bufferStart = 0.0;
        double limit = 0.0;
        double offset = 0.0;
    };
    // The window of the next samples when they may be read a chunk of lanes at a time
    // (four, eight or sixteen, voiceLaneWidth); false while the voice plays from memory or
    // has no buffer ready to read.
    virtual bool streamWindow (StreamWindow&) { return false; }
    // The stream position of the last sample such a chunk read.
    virtual void setStreamPosition (double) {}

    // Frames advanced per output sample from the base ratio, pitch bend, glide and LFO.
    void updateIncrement();

    NInstrument& owningEngine;
    NZone* currentZone = nullptr;
    bool mono = false;
    bool streaming = false;
    bool sixteenBit = false;
    int32_t bufferFrames = 0;
    int32_t interpolationMode = 0;
    std::atomic<bool> active { false };
    bool releasing = false;
    bool attacking = false;
    bool sustained = false;
    double startTimeMs = 0.0;
    bool stealing = false;
    bool killed = false;
    NZone* pendingZone = nullptr;
    uint8_t pendingKey = 0;
    uint8_t pendingVelocity = 0;
    uint8_t pendingChannelTag = 0;
    double increment = 1.0;
    double baseRatio = 1.0;
    double position = 0.0;
    uint8_t currentKey = 0;
    uint8_t startKey = 0;
    uint8_t currentChannelTag = 0;
    double leftGain = 0.0;
    double rightGain = 0.0;
    float level = 0.0f;
    float velocityGain = 1.0f;
    float glideRatio = 1.0f;
    float glideTarget = 1.0f;
    float glideStep = 0.0f;
    float glideTime = 0.0f;
    float previousFrame[2] = { 0.0f, 0.0f };
    // Frames the position moved after the last read; 0 until the first move of a start.
    double stepTaken = 0.0;

private:
    // The zone and engine values a run reads on every sample, taken at its start and
    // again when a pending note starts within it.
    struct RunConstants;
    RunConstants runConstants() const;

    uint64_t* soundingWord = nullptr;
    uint64_t soundingBit = 0;
    // Counts full starts, so that a run sees its voice start a pending note.
    uint32_t fullStarts = 0;
    // The run being rendered and the sample in it, for the pitch of a note started
    // within the run; null outside renderRun.
    const NPitchInput* pitchInput = nullptr;
    int pitchSample = 0;
    NEnvelopeAhead envelopeAhead;

    void fullStart (NZone* zone, uint8_t key, uint8_t velocity);
    void startGlide (uint8_t key, bool legato);
    void advanceGlide();
    // One envelope step; ends the voice when the release reaches silence.
    void updateEnvelope (const RunConstants& constants);
    void advancePosition (const RunConstants& constants);
    static double nextPosition (double position, double increment, const RunConstants& constants);
    // The samples of a run ahead of anything that ends the voice, in one chunk with the
    // reads and scaling several samples at a time; returns the first sample not rendered.
    int renderFramesAhead (const RunConstants& constants, const NPitchInput& input, int from, int to, float* left, float* right);
    // The envelope's levels of up to count samples from sample from of the run (where levels
    // stepped ahead are looked up), the voice left as it was: steps, the samples before the
    // one that would end the voice; the step at which the attack ends (-1 for none); and
    // whether a decay is left for the positions' loop to step (its levels not written).
    struct LevelSteps
    {
        int steps = 0;
        int attackEndsAt = -1;
        bool decaysWithPosition = false;
    };
    LevelSteps stepLevels (const RunConstants& constants, int from, int count, float* levels) const;
    // The frames each of count samples from sample from of the run advances while the pitch
    // moves, as updateIncrement makes them, and the glide's ratios then (while it glides);
    // the voice left as it was.
    void pitchSteps (const RunConstants& constants, const NPitchInput& input, int from, int count, double* increments, float* glides) const;
    // The voice's envelope after count of those levels.
    void takeLevels (const LevelSteps& taken, const float* levels, int count);
    // The positions of those samples while the pitch holds, up to the sample that would end
    // the voice, and a decay left to them; returns how many, the voice moved past them.
    int positionsAtFixedPitch (const RunConstants& constants, const LevelSteps& taken, float* positions, float* levels);
    // The chunk's reads, levels and gains, four, eight or sixteen samples at a time (voiceLaneWidth),
    // from its read positions in data (floats in the zone's data, or doubles from
    // bufferStart in a stream buffer).
    template <typename Position>
    void renderChunk (const NStereoFrames& data, const Position* positions, double bufferStart, const float* levels,
                      const double* const* gains, int count, float* left, float* right);

    // The zone's data when the voice may read both channels with a two-channel kernel:
    // two channels in memory and a mode that names a kernel; no data otherwise.
    NStereoFrames stereoFrames() const;

    // readInterpolated of a voice that plays its zone's data in memory, without virtual calls.
    void readZoneData (double framePosition, float& left, float& right, const NStereoFrames& stereo);
    // The same frame by frame, with any kernel.
    [[gnu::noinline]] void readZoneFrames (double framePosition, float& left, float& right);

    // The interpolation of readInterpolated over frames given by read (index, left, right,
    // otherBuffer).
    template <typename FrameReader>
    void interpolateFrames (double framePosition, float& left, float& right, FrameReader&& read);
};
