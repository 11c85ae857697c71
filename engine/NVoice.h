#pragma once

#include <atomic>
#include <cstdint>

class NZone;

// One voice of the engine: plays one zone at one pitch from sample data in memory.
// Every operation runs on the audio thread unless it says otherwise; none allocates.
class NVoice
{
public:
    NVoice() = default;
    virtual ~NVoice() = default;

    NVoice (const NVoice&) = delete;
    NVoice& operator= (const NVoice&) = delete;

    virtual NZone* zone() const { return currentZone; }

    // Any thread (the streaming thread skips voices that are not sounding).
    virtual bool isActive() const { return active.load (std::memory_order_relaxed); }
    virtual bool isReleasing() const { return releasing; }

    // Starts the release of a sounding voice at its zone's release rate.
    virtual void release();

    // Starts the fast release of a sounding voice.
    virtual void kill();

    // Ends the voice at once.
    virtual void finish();

    // Forgets the note a stolen voice was to start, so its fade ends in silence.
    virtual void cancelPending();

    virtual bool isSustained() const { return sustained; }

protected:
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
};
