#include "engine/NVoice.h"

#include "engine/NInstrument.h"
#include "engine/NInterpolation.h"
#include "engine/NStereoFrames.h"
#include "engine/NSmoothing.h"
#include "engine/NTables.h"
#include "instrument/NGroup.h"
#include "instrument/NSettingsField.h"
#include "instrument/NZone.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// Attack and release aim beyond their end points so that the exponential curve crosses
// 1 (attack) or 0 (release) after one time constant.
constexpr float attackTarget = 1.5873016f;
constexpr float releaseFloorOffset = 0.5873016f;
// The fade of a killed or stolen voice: about 44 samples.
constexpr float fastReleaseCoefficient = 0.02242f;

// Velocity ranges come from instrument files. Limiting them keeps the sum of the two
// from overflowing and the gain finite: 144 dB is the range of 24-bit audio.
constexpr double velocityRangeLimit = 144.0;

float velocityDecibels (const NInstrumentSettings& settings, uint8_t velocity)
{
    const double low = std::clamp<double> (loadField (settings.velocityRangeLow), -velocityRangeLimit, velocityRangeLimit);
    const double high = std::clamp<double> (loadField (settings.velocityRangeHigh), -velocityRangeLimit, velocityRangeLimit);
    const float curve = velocityCurveRow (loadField (settings.velocityCurve))[std::min<uint8_t> (velocity, 127)];
    return static_cast<float> (curve * std::abs (high + low) + low);
}

// A zone without a sound plays silence; it is read at the output rate.
double soundSampleRate (const NZone& zone, const NInstrument& engine)
{
    return zone.soundFile() != nullptr ? zone.soundSampleRate() : engine.getSampleRate();
}

float groupTranspose (const NZone& zone)
{
    return zone.group != nullptr ? loadField (zone.group->settings.groupTranspose) : 0.0f;
}

// The zone's gain on one side for the voice's velocity gain.
double sideGain (float balance, const NZone& zone, float velocityGain)
{
    return static_cast<double> (balance) * zone.zoneGain.load (std::memory_order_relaxed) * velocityGain;
}
}

NStereoFrames NVoice::stereoFrames() const
{
    if (mono || streaming || ! isInterpolationMode (interpolationMode))
        return {};
    return zoneStereoFrames (*currentZone);
}

struct NVoice::RunConstants
{
    NStereoFrames stereo;
    float attackCoefficient, decayCoefficient, releaseCoefficient, sustainGain;
    double leftGainTarget, rightGainTarget;
    bool looping;
    double loopStart, loopEnd, loopLength, sampleEnd;
    float lfoDepth;
};

NVoice::RunConstants NVoice::runConstants() const
{
    const NZone& zone = *currentZone;
    const NZoneSettings& settings = zone.settings;
    const uint64_t loopStart = loadField (settings.loopStart);
    const uint64_t loopEnd = loadField (settings.loopEnd);
    return {
        .stereo = stereoFrames(),
        .attackCoefficient = zone.attackCoefficient.load (std::memory_order_relaxed),
        .decayCoefficient = zone.decayCoefficient.load (std::memory_order_relaxed),
        .releaseCoefficient = zone.releaseCoefficient.load (std::memory_order_relaxed),
        .sustainGain = zone.sustainGain.load (std::memory_order_relaxed),
        .leftGainTarget = sideGain (zone.leftPanGain.load (std::memory_order_relaxed), zone, velocityGain),
        .rightGainTarget = sideGain (zone.rightPanGain.load (std::memory_order_relaxed), zone, velocityGain),
        .looping = repeatsLoop (loadField (settings.loopMode), loopStart, loopEnd),
        .loopStart = static_cast<double> (loopStart),
        .loopEnd = static_cast<double> (loopEnd),
        .loopLength = static_cast<double> (loopEnd - loopStart),
        .sampleEnd = static_cast<double> (loadField (settings.sampleEnd)),
        .lfoDepth = loadField (engine().settings.lfoDepth),
    };
}

bool NVoice::start (NZone* zone, uint8_t key, uint8_t velocity, uint8_t channelTag)
{
    if (zone == nullptr)
        return false;
    if (stealing)
    {
        pendingZone = zone;
        pendingKey = key;
        pendingVelocity = velocity;
        pendingChannelTag = channelTag;
        return false;
    }

    previousFrame[0] = previousFrame[1] = 0.0f;
    const bool legato = isActive();
    if (! legato)
        fullStart (zone, key, velocity);
    startGlide (key, legato);
    updateIncrement();

    currentChannelTag = channelTag;
    active.store (true, std::memory_order_relaxed);
    sustained = false;
    return true;
}

void NVoice::fullStart (NZone* zone, uint8_t key, uint8_t velocity)
{
    // Only an idle voice starts in full: a sounding one keeps its bit.
    if (soundingWord != nullptr)
        *soundingWord |= soundingBit;
    ++fullStarts;
    currentZone = zone;
    const NInstrumentSettings& settings = engine().settings;
    const NZoneSettings& zoneSettings = zone->settings;

    mono = zone->mono;
    streaming = loadField (settings.diskStreaming) != 0;
    sixteenBit = loadField (settings.sixteenBitSamples) != 0;
    bufferFrames = usableStreamBufferFrames (settings);
    interpolationMode = loadField (settings.interpolation);

    position = static_cast<double> (loadField (zoneSettings.sampleStart));
    stepTaken = 0.0;
    level = 0.0f;
    killed = false;
    increment = 1.0;
    releasing = false;
    attacking = true;
    currentKey = startKey = key;
    glideRatio = 1.0f;

    const double rateRatio = soundSampleRate (*zone, engine()) / engine().getSampleRate();

    velocityGain = decibelGain (velocityDecibels (settings, velocity));
    leftGain = sideGain (zone->leftPanGain.load (std::memory_order_relaxed), *zone, velocityGain);
    rightGain = sideGain (zone->rightPanGain.load (std::memory_order_relaxed), *zone, velocityGain);

    float semitones = (groupTranspose (*zone) * 100.0f + loadField (zoneSettings.fineTune)) / 100.0f;
    if (loadField (zoneSettings.fixedPitch) == 0)
        semitones += static_cast<float> (key - loadField (zoneSettings.rootKey));
    baseRatio = semitoneRatio (semitones) * rateRatio;

    // The gains above keep the velocity; render's smoothing moves them to the unscaled values.
    if (loadField (zoneSettings.ignoreVelocity) != 0)
        velocityGain = 1.0f;
}

void NVoice::startGlide (uint8_t key, bool legato)
{
    const NInstrument& instrument = engine();
    const int32_t voiceMode = loadField (instrument.settings.voiceMode);
    glideTime = voiceMode != 0 ? loadField (instrument.settings.glideTime) : 0.0f;

    if (legato)
    {
        glideTarget = semitoneRatio (static_cast<float> (key - startKey));
        currentKey = key;
    }
    else
    {
        glideRatio = semitoneRatio (static_cast<float> (instrument.getLastNote() - key));
        glideTarget = 1.0f;
    }

    if (glideTime > 0.0f)
        glideStep = (glideTarget - glideRatio) / (glideTime * instrument.getSampleRate() / 1000.0f);
    else
        glideRatio = glideTarget;

    if (voiceMode == 0)
        glideRatio = glideTarget = 1.0f;
}

void NVoice::updateIncrement()
{
    // Within a run the engine's members hold the run's last values, not this sample's.
    const NInstrument& instrument = engine();
    const float pitchRatio = pitchInput != nullptr ? pitchInput->pitchRatio[pitchSample] : instrument.getSmoothedPitchRatio();
    float lfoRatio = 1.0f;
    if (loadField (instrument.settings.lfoTarget) == 1)
    {
        const float lfoOutput = pitchInput != nullptr ? pitchInput->lfoOutput[pitchSample] : instrument.getLfo().output;
        lfoRatio = semitoneRatio (lfoOutput * loadField (instrument.settings.lfoDepth));
    }
    increment = baseRatio * (pitchRatio * glideRatio * lfoRatio);
}

bool NVoice::render (float& left, float& right)
{
    if (! active.load (std::memory_order_relaxed))
        return false;
    const NInstrument& instrument = engine();
    const float pitchRatio = instrument.getSmoothedPitchRatio();
    const uint8_t pitchChanging = instrument.isPitchChanging() ? 1 : 0;
    const float lfoOutput = instrument.getLfo().output;
    float l = 0.0f;
    float r = 0.0f;
    if (renderRun ({ &pitchRatio, &pitchChanging, &lfoOutput }, 0, 1, &l, &r) == 0)
        return false;
    left = l;
    right = r;
    return true;
}

int NVoice::renderRun (const NPitchInput& input, int from, int to, float* left, float* right)
{
    // The activity is read directly rather than through the virtual isActive.
    if (! active.load (std::memory_order_relaxed))
        return from;

    pitchInput = &input;
    const uint32_t startsBefore = fullStarts;
    RunConstants constants = runConstants();
    int sample = from;
    for (; sample < to; ++sample)
    {
        pitchSample = sample;
        // The read position is rounded to single precision first. A voice playing from
        // memory reads its zone's data directly rather than through the virtual frame reads.
        float l = 0.0f;
        float r = 0.0f;
        if (streaming)
            readInterpolated (static_cast<float> (position), l, r);
        else
            readZoneData (static_cast<float> (position), l, r, constants.stereo);

        updateEnvelope (constants);
        // A finished steal may have started the pending note.
        const bool restarted = fullStarts != startsBefore;
        if (restarted)
            constants = runConstants();
        l *= level;
        r *= level;

        leftGain = smoothTowards (leftGain, constants.leftGainTarget);
        rightGain = smoothTowards (rightGain, constants.rightGainTarget);
        l = static_cast<float> (l * leftGain);
        r = static_cast<float> (r * rightGain);

        bool pitchMoves = input.pitchChanging[sample] != 0 || constants.lfoDepth > 0.0f;
        if (glideTime > 0.0f)
        {
            advanceGlide();
            pitchMoves = true;
        }
        if (pitchMoves)
            updateIncrement();

        advancePosition (constants);
        if (! active.load (std::memory_order_relaxed))
            break;
        left[sample] = l;
        right[sample] = r;
        if (fullStarts != startsBefore)
        {
            ++sample;
            break;
        }
    }
    pitchInput = nullptr;
    return sample;
}

void NVoice::advanceGlide()
{
    if (std::abs (glideStep) > std::abs (glideTarget - glideRatio))
        glideRatio = glideTarget;
    else
        glideRatio += glideStep;
}

[[gnu::always_inline]] inline void NVoice::advancePosition (const RunConstants& constants)
{
    double next = position + increment;
    stepTaken = increment;

    if (constants.looping && next >= constants.loopEnd)
    {
        // The remainder keeps the position inside the loop even when one step is longer
        // than the loop.
        next = constants.loopStart + std::fmod (next - constants.loopEnd, constants.loopLength);
    }
    position = next;

    // Written so that a position that is not a number ends the voice too.
    if (! (position < constants.sampleEnd))
        finish();
}

[[gnu::always_inline]] inline void NVoice::updateEnvelope (const RunConstants& constants)
{
    if (releasing)
    {
        if (constants.releaseCoefficient == 0.0f)
            level = 0.0f;
        const float c = stealing || killed ? fastReleaseCoefficient : constants.releaseCoefficient;
        level -= (level + releaseFloorOffset) * c;
        if (level <= 0.0f)
            finish();
    }
    else if (attacking)
    {
        level += (attackTarget - level) * constants.attackCoefficient;
        if (level > 1.0f)
        {
            level = 1.0f;
            attacking = false;
        }
    }
    else if (constants.decayCoefficient != 0.0f)
    {
        level += (constants.sustainGain - level) * constants.decayCoefficient;
    }
}

void NVoice::readInterpolated (double framePosition, float& left, float& right)
{
    interpolateFrames (framePosition, left, right,
                       [this] (int64_t index, float& l, float& r, bool otherBuffer) { readFrame (index, l, r, otherBuffer); });
}

[[gnu::always_inline]] inline void NVoice::readZoneData (double framePosition, float& left, float& right, const NStereoFrames& stereo)
{
    // Both channels in one go where all four neighbours are held.
    if (! interpolateStereoAt (stereo, framePosition, 0, interpolationMode, left, right))
        readZoneFrames (framePosition, left, right);
}

void NVoice::readZoneFrames (double framePosition, float& left, float& right)
{
    const NZone& zone = *currentZone;
    interpolateFrames (framePosition, left, right,
                       [&zone] (int64_t frame, float& l, float& r, bool) { zone.readZoneFrame (static_cast<uint64_t> (frame), l, r); });
}

template <typename FrameReader>
void NVoice::interpolateFrames (double framePosition, float& left, float& right, FrameReader&& read)
{
    if (! isInterpolationMode (interpolationMode))
    {
        left = right = 0.0f;
        return;
    }

    auto index = static_cast<int64_t> (framePosition);
    const auto fraction = static_cast<float> (framePosition - static_cast<double> (index));
    if (streaming)
        index %= bufferFrames;

    if (fraction == 0.0f)
    {
        read (index, left, right, false);
        return;
    }

    float p[2] = { 0.0f, 0.0f }, a[2], b[2], c[2];
    if (index - 1 >= 0)
        read (index - 1, p[0], p[1], false);
    read (index, a[0], a[1], false);
    read (index + 1, b[0], b[1], false);
    read (index + 2, c[0], c[1], false);

    if (streaming)
    {
        // Neighbours across a buffer boundary come from the buffer played before or after.
        if (index == 0)
        {
            p[0] = previousFrame[0];
            p[1] = previousFrame[1];
        }
        else if (index == bufferFrames - 1)
        {
            read (0, b[0], b[1], true);
            read (1, c[0], c[1], true);
        }
        else if (index == bufferFrames - 2)
        {
            read (0, c[0], c[1], true);
        }
    }

    left = interpolate (interpolationMode, fraction, p[0], a[0], b[0], c[0]);
    right = mono ? left : interpolate (interpolationMode, fraction, p[1], a[1], b[1], c[1]);
}

void NVoice::readFrame (int64_t index, float& left, float& right, bool)
{
    currentZone->readZoneFrame (static_cast<uint64_t> (index), left, right);
}

void NVoice::release()
{
    if (isActive())
        releasing = true;
}

void NVoice::kill()
{
    if (isActive())
    {
        killed = true;
        releasing = true;
    }
}

void NVoice::finish()
{
    active.store (false, std::memory_order_relaxed);
    killed = false;
    if (! stealing)
        return;
    stealing = false;
    if (NZone* next = pendingZone)
    {
        pendingZone = nullptr;
        start (next, pendingKey, pendingVelocity, pendingChannelTag);
    }
}

void NVoice::steal()
{
    if (stealing)
    {
        finish();
        return;
    }
    // An idle voice has no fade that could end, so it is left free to start the note itself.
    if (! isActive())
        return;
    stealing = true;
    release();
}

void NVoice::cancelPending()
{
    stealing = false;
    pendingZone = nullptr;
}

bool NVoice::matchesPending (uint8_t key, uint8_t channelTag) const
{
    return stealing && pendingZone != nullptr && pendingKey == key && (pendingChannelTag == channelTag || pendingChannelTag == 0);
}
