#include "engine/NVoice.h"

#include "engine/NInstrument.h"
#include "engine/NInterpolation.h"
#include "engine/NPositionSteps.h"
#include "engine/NStereoFrames.h"
#include "engine/NSmoothing.h"
#include "engine/NStreamReadPosition.h"
#include "engine/NTables.h"
#include "engine/NVoiceLanes.h"
#include "instrument/NGroup.h"
#include "instrument/NSettingsField.h"
#include "instrument/NZone.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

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

// Frames advanced per output sample: the voice's base ratio at the pitch wheel's, the
// glide's and the LFO's ratios.
[[gnu::always_inline]] inline double pitchedIncrement (double baseRatio, float pitchRatio, float glideRatio, float lfoRatio)
{
    return baseRatio * (pitchRatio * glideRatio * lfoRatio);
}

// The LFO's pitch ratio at its output, 1 while it modulates something else.
[[gnu::always_inline]] inline float lfoPitchRatio (const NInstrument& instrument, float lfoOutput, float lfoDepth)
{
    return loadField (instrument.settings.lfoTarget) == NLfoTarget::pitch ? semitoneRatio (lfoOutput * lfoDepth) : 1.0f;
}

// One glide step from ratio towards target.
[[gnu::always_inline]] inline float glidedRatio (float ratio, float target, float step)
{
    return std::abs (step) > std::abs (target - ratio) ? target : ratio + step;
}

// One envelope step on level; true when it ends the voice (a release reaching silence).
// Pure, so that a run can look ahead and leave the sample that ends a voice to the
// sample-by-sample loop.
[[gnu::always_inline]] inline bool stepEnvelope (float& level, bool& attacking, bool releasing, bool fastRelease, float attackCoefficient,
                                                 float decayCoefficient, float releaseCoefficient, float sustainGain)
{
    if (releasing)
    {
        if (releaseCoefficient == 0.0f)
            level = 0.0f;
        level = releaseStep (level, fastRelease ? fastReleaseCoefficient : releaseCoefficient, releaseFloorOffset);
        return level <= 0.0f;
    }
    if (attacking)
    {
        level += (attackTarget - level) * attackCoefficient;
        if (level > 1.0f)
        {
            level = 1.0f;
            attacking = false;
        }
    }
    else if (decayCoefficient != 0.0f)
    {
        level = decayStep (level, decayCoefficient, sustainGain);
    }
    return false;
}

// The chain a decay or release steps. None for an attack, a held level, and a release at
// rate 0, which ends at its first step.
NEnvelopeAhead::Chain envelopeChain (bool attacking, bool releasing, bool fastRelease, float decayCoefficient, float releaseCoefficient,
                                     float sustainGain)
{
    if (releasing)
    {
        if (releaseCoefficient == 0.0f)
            return {};
        return { NEnvelopeAhead::Stage::release, fastRelease ? fastReleaseCoefficient : releaseCoefficient, releaseFloorOffset };
    }
    if (attacking || decayCoefficient == 0.0f)
        return {};
    return { NEnvelopeAhead::Stage::decay, decayCoefficient, sustainGain };
}

// The lanes every x86-64 processor takes (SSE2).
constexpr int laneCount = 4;
static_assert (maxVoiceLanes >= laneCount);

// The widest lanes the processor takes: 16, 8 or 4.
int widestLanes()
{
    // Also before the constructors that would otherwise have read the processor's features.
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx512f") != 0 && __builtin_cpu_supports ("avx512bw") != 0)
        return 16;
    return __builtin_cpu_supports ("avx2") != 0 ? 8 : laneCount;
}

int startUpLaneWidth()
{
    const char* forced = std::getenv ("NSP_VOICE_LANES");
    if (forced != nullptr && std::strcmp (forced, "4") == 0)
        return laneCount;
    if (forced != nullptr && std::strcmp (forced, "8") == 0)
        return std::min (8, widestLanes());
    return widestLanes();
}

std::atomic<int> laneWidth { startUpLaneWidth() };

// How many of count samples from next, a step apart, lie below limit.
int samplesBelow (double next, double limit, double step, int count)
{
    if (! (step >= 0.0) || ! (next < limit))
        return 0;
    const double room = std::ceil ((limit - next) / step);
    return room < count ? static_cast<int> (room) : count;
}
}

int voiceLaneWidth()
{
    return laneWidth.load (std::memory_order_relaxed);
}

bool setVoiceLaneWidth (int width)
{
    if ((width != laneCount && width != 8 && width != 16) || width > widestLanes())
        return false;
    laneWidth.store (width, std::memory_order_relaxed);
    return true;
}

void mixScaled (float* out, const float* samples, const float* gain, const float* pan, int count)
{
    switch (laneWidth.load (std::memory_order_relaxed))
    {
        case 16: mixScaledAvx512 (out, samples, gain, pan, count); return;
        case 8: mixScaledAvx2 (out, samples, gain, pan, count); return;
        default: mixScaledSse2 (out, samples, gain, pan, count); return;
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
    NStereoFrames stereo;   // for the reads one by one
    NStereoFrames lanes;    // for the chunks: the same, or the data of one channel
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
    const NStereoFrames stereo = stereoFrames();
    const bool oneChannelInMemory = mono && ! streaming && isInterpolationMode (interpolationMode);
    return {
        .stereo = stereo,
        .lanes = oneChannelInMemory ? zoneOneChannelFrames (zone) : stereo,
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

NEnvelopeAhead& NVoice::envelopeToStepAhead()
{
    envelopeAhead.chain = {};
    envelopeAhead.count = 0;
    if (! active.load (std::memory_order_relaxed) || currentZone == nullptr)
        return envelopeAhead;
    const NZone& zone = *currentZone;
    envelopeAhead.chain = envelopeChain (attacking, releasing, stealing || killed, zone.decayCoefficient.load (std::memory_order_relaxed),
                                         zone.releaseCoefficient.load (std::memory_order_relaxed), zone.sustainGain.load (std::memory_order_relaxed));
    envelopeAhead.before = level;
    return envelopeAhead;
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
    // Only an idle voice starts in full: a sounding one keeps its bit. A stolen voice
    // starting its pending note within a run still has its bit, and is not written, as
    // voices sharing the word may be rendering on another thread.
    if (soundingWord != nullptr && (*soundingWord & soundingBit) == 0)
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
    glideTime = voiceMode != NVoiceMode::poly ? loadField (instrument.settings.glideTime) : 0.0f;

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

    if (voiceMode == NVoiceMode::poly)
        glideRatio = glideTarget = 1.0f;
}

void NVoice::updateIncrement()
{
    // Within a run the engine's members hold the run's last values, not this sample's.
    const NInstrument& instrument = engine();
    const float pitchRatio = pitchInput != nullptr ? pitchInput->pitchRatio[pitchSample] : instrument.getSmoothedPitchRatio();
    const float lfoOutput = pitchInput != nullptr ? pitchInput->lfoOutput[pitchSample] : instrument.getLfo().output;
    increment = pitchedIncrement (baseRatio, pitchRatio, glideRatio, lfoPitchRatio (instrument, lfoOutput, loadField (instrument.settings.lfoDepth)));
}

void NVoice::pitchSteps (const RunConstants& constants, const NPitchInput& input, int from, int count, double* increments, float* glides) const
{
    const NInstrument& instrument = engine();
    const bool gliding = glideTime > 0.0f;
    const bool followsLfo = constants.lfoDepth > 0.0f;
    float glide = glideRatio;
    double step = increment;
    for (int k = 0; k < count; ++k)
    {
        const int now = from + k;
        bool pitchMoves = input.pitchChanging[now] != 0 || followsLfo;
        if (gliding)
        {
            glides[k] = glide = glidedRatio (glide, glideTarget, glideStep);
            pitchMoves = true;
        }
        if (pitchMoves)
            step = pitchedIncrement (baseRatio, input.pitchRatio[now], glide, lfoPitchRatio (instrument, input.lfoOutput[now], constants.lfoDepth));
        increments[k] = step;
    }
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
    // Samples in which nothing ends or starts the voice, nor moves a disk voice to its
    // next buffer, go chunk by chunk; the others one by one here.
    int sample = from;
    while ((sample = renderFramesAhead (constants, input, sample, to, left, right)) < to)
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
        ++sample;
        if (fullStarts != startsBefore)
            break;
    }
    pitchInput = nullptr;
    return sample;
}

int NVoice::renderFramesAhead (const RunConstants& constants, const NPitchInput& input, int from, int to, float* left, float* right)
{
    // The envelope's levels, then the pitch and positions, then the gains, each as the loop
    // of renderRun steps it sample by sample (they depend on one another only where the
    // voice ends), the read positions, levels and gains kept; then the data is read and
    // scaled for the whole chunk. A sample in which the voice would end is not taken, nor
    // one that a disk voice reads from its next buffer. The chunk is the rest of the run (at
    // most a whole run), so the work of starting one (the window, the checks, the kernels'
    // set-up) is done once.
    constexpr int chunk = longestEngineRun;
    alignas (32) float positions[chunk + maxVoiceLanes];
    alignas (32) double streamPositions[chunk + maxVoiceLanes];
    alignas (32) float levels[chunk + maxVoiceLanes];
    alignas (32) double gains[2][chunk + maxVoiceLanes];
    const bool pitchFollowsLfo = constants.lfoDepth > 0.0f;

    StreamWindow window;
    if (from >= to || (streaming ? ! streamWindow (window) : constants.lanes.frames < 4))
        return from;
    const int sample = from;
    int count = std::min (chunk, to - from);
    // A gain at its target stays there.
    const bool gainsHeld = leftGain == constants.leftGainTarget && rightGain == constants.rightGainTarget;
    uint8_t pitchChanges = 0;
    for (int i = 0; i < count; ++i)
        pitchChanges |= input.pitchChanging[sample + i];
    int n = 0;
    double lastStreamPosition = window.next;
    // A read position in the buffer playing for the sample at stream position at: where
    // the voice reads in memory, moved into the stream.
    double loopsWrapped = std::numeric_limits<double>::quiet_NaN();
    const auto streamRead = [&window, &constants, &loopsWrapped] (double at, float readPosition) {
        const double loopLength = constants.looping ? constants.loopLength : 0.0;
        return static_cast<double> (readPosition) + streamFramesAheadAfterLoops (at, readPosition, window.offset, loopLength, loopsWrapped)
               - window.bufferStart;
    };
    // A disk voice whose gains smooth compares each sample's stream position, the chain of
    // additions, with its buffer's limit; samplesBelow, a division, counts them at held gains.
    const bool stepsFixed = pitchChanges == 0 && ! pitchFollowsLfo && ! (glideTime > 0.0f) && (gainsHeld || ! streaming);
    if (streaming && stepsFixed)
        count = samplesBelow (window.next, window.limit, increment, count);
    const LevelSteps taken = count > 0 ? stepLevels (constants, sample, count, levels) : LevelSteps {};
    if (stepsFixed)
    {
        n = positionsAtFixedPitch (constants, taken, positions, levels);
        if (streaming)
        {
            double at = window.next;
            for (int k = 0; k < n; ++k, at += increment)
            {
                streamPositions[k] = streamRead (at, positions[k]);
                lastStreamPosition = at;
            }
        }
    }
    else
    {
        alignas (32) double increments[chunk];
        alignas (32) float glides[chunk];
        pitchSteps (constants, input, sample, taken.steps, increments, glides);
        // Below the loop's end and the sample's end a step is one addition.
        const double bound = constants.looping ? std::min (constants.loopEnd, constants.sampleEnd) : constants.sampleEnd;
        float nextLevel = level;
        double read = position;
        for (double at = window.next; n < taken.steps; ++n)
        {
            if (streaming && ! (at < window.limit))
                break;
            const double step = increments[n];
            double next = read + step;
            if (! (next < bound))
            {
                next = nextPosition (read, step, constants);
                // Written so that a position that is not a number ends the voice too.
                if (! (next < constants.sampleEnd))
                    break;
            }
            positions[n] = static_cast<float> (read);
            if (streaming)
            {
                streamPositions[n] = streamRead (at, positions[n]);
                lastStreamPosition = at;
            }
            if (taken.decaysWithPosition)
                levels[n] = nextLevel = decayStep (nextLevel, constants.decayCoefficient, constants.sustainGain);
            read = next;
            at += step;
        }
        if (n > 0)
        {
            position = read;
            increment = stepTaken = increments[n - 1];
            if (glideTime > 0.0f)
                glideRatio = glides[n - 1];
        }
    }
    if (n == 0)
        return sample;
    takeLevels (taken, levels, n);
    if (! gainsHeld)
    {
        for (int k = 0; k < n; ++k)
        {
            leftGain = smoothTowards (leftGain, constants.leftGainTarget);
            rightGain = smoothTowards (rightGain, constants.rightGainTarget);
            gains[0][k] = leftGain;
            gains[1][k] = rightGain;
        }
    }

    for (int pad = n; pad < n + maxVoiceLanes; ++pad)
    {
        positions[pad] = positions[n - 1];
        if (streaming)
            streamPositions[pad] = streamPositions[n - 1];
        levels[pad] = levels[n - 1];
        gains[0][pad] = gains[1][pad] = 0.0;
    }
    const double* const sideGains[2] = { gains[0], gains[1] };
    const double* const* chunkGains = gainsHeld ? nullptr : sideGains;
    if (streaming)
    {
        setStreamPosition (lastStreamPosition);
        renderChunk (window.frames, streamPositions, window.bufferStart, levels, chunkGains, n, left + sample, right + sample);
    }
    else
    {
        renderChunk (constants.lanes, positions, 0.0, levels, chunkGains, n, left + sample, right + sample);
    }
    return sample + n;
}

template <typename Position>
void NVoice::renderChunk (const NStereoFrames& data, const Position* positions, double bufferStart, const float* levels,
                          const double* const* gains, int count, float* left, float* right)
{
    const double heldGains[2] = { leftGain, rightGain };
    // The samples the kernels leave out (the data's edges, whole frames) are read one by one.
    auto readFrames = [this, bufferStart] (double at, float& l, float& r) {
        if (streaming)
            NVoice::readInterpolated (bufferStart + at, l, r);
        else
            readZoneFrames (at, l, r);
    };
    NLaneChunk lanes { .int16 = data.int16, .floats = data.floats, .frames = data.frames, .channels = data.channels, .levels = levels, .gains = gains,
                       .heldGains = heldGains, .count = count, .mode = interpolationMode, .left = left, .right = right,
                       .readFrames = [] (void* context, double at, float& l, float& r) { (*static_cast<decltype (readFrames)*> (context)) (at, l, r); },
                       .context = &readFrames };
    if constexpr (std::is_same_v<Position, float>)
        lanes.floatPositions = positions;
    else
        lanes.doublePositions = positions;
    switch (laneWidth.load (std::memory_order_relaxed))
    {
        case 16: renderLanesAvx512 (lanes); break;
        case 8: renderLanesAvx2 (lanes); break;
        default: renderLanesSse2 (lanes); break;
    }
}

NVoice::LevelSteps NVoice::stepLevels (const RunConstants& constants, int from, int count, float* levels) const
{
    // Up to the sample that would end the voice, in locals. Levels stepped ahead with other
    // voices' are taken where they continue this voice's. A decay, which ends nothing, is
    // left to step along with the position otherwise: the two chains of additions then
    // overlap in the processor instead of waiting for each other.
    const bool fastRelease = stealing || killed;
    float nextLevel = level;
    bool nextAttacking = attacking;
    LevelSteps taken;
    int& steps = taken.steps;
    const float decay = constants.decayCoefficient;
    const float sustain = constants.sustainGain;
    const NEnvelopeAhead::Chain chain = envelopeChain (attacking, releasing, fastRelease, decay, constants.releaseCoefficient, sustain);
    const float* ahead = envelopeAhead.continuing (chain, level, from, count);
    if (ahead != nullptr)
    {
        // A release ends the voice at its first level at or below zero; looked for eight
        // levels at a time first.
        if (releasing)
        {
            constexpr int group = 8;
            const auto endsWithin = [] (const float* first) {
                bool ends = false;
                for (int k = 0; k < group; ++k)
                    ends |= first[k] <= 0.0f;
                return ends;
            };
            while (steps + group <= count && ! endsWithin (ahead + steps))
                steps += group;
            while (steps < count && ! (ahead[steps] <= 0.0f))
                ++steps;
        }
        else
        {
            steps = count;
        }
        std::copy_n (ahead, steps, levels);
    }
    else if (chain.stage == NEnvelopeAhead::Stage::decay)
    {
        taken.decaysWithPosition = true;
        steps = count;
    }
    else if (! releasing && ! attacking)
    {
        for (; steps < count; ++steps)
            levels[steps] = nextLevel;
    }
    else
    {
        for (; steps < count; ++steps)
        {
            float stepped = nextLevel;
            const bool attackingBefore = nextAttacking;
            if (stepEnvelope (stepped, nextAttacking, releasing, fastRelease, constants.attackCoefficient, constants.decayCoefficient,
                              constants.releaseCoefficient, constants.sustainGain))
                break;
            if (attackingBefore && ! nextAttacking)
                taken.attackEndsAt = steps;
            nextLevel = stepped;
            levels[steps] = stepped;
        }
    }
    return taken;
}

void NVoice::takeLevels (const LevelSteps& taken, const float* levels, int count)
{
    level = levels[count - 1];
    if (taken.attackEndsAt >= 0 && taken.attackEndsAt < count)
        attacking = false;
}

int NVoice::positionsAtFixedPitch (const RunConstants& constants, const LevelSteps& taken, float* positions, float* levels)
{
    // Below the loop's end and the sample's end a step is one addition.
    const double bound = constants.looping ? std::min (constants.loopEnd, constants.sampleEnd) : constants.sampleEnd;
    const double sampleEnd = constants.sampleEnd;
    const float decay = constants.decayCoefficient;
    const float sustain = constants.sustainGain;
    float nextLevel = level;
    double at = position;
    const double step = increment;
    const int steps = taken.steps;
    int n = taken.decaysWithPosition ? 0 : stepPositionsBelow (at, step, bound, steps, positions);
    for (; n < steps; ++n)
    {
        double next = at + step;
        if (! (next < bound))
        {
            next = nextPosition (at, step, constants);
            // Written so that a position that is not a number ends the voice too.
            if (! (next < sampleEnd))
                break;
        }
        positions[n] = static_cast<float> (at);
        if (taken.decaysWithPosition)
            levels[n] = nextLevel = decayStep (nextLevel, decay, sustain);
        at = next;
    }
    if (n > 0)
    {
        position = at;
        stepTaken = step;
    }
    return n;
}

void NVoice::advanceGlide()
{
    glideRatio = glidedRatio (glideRatio, glideTarget, glideStep);
}

[[gnu::always_inline]] inline double NVoice::nextPosition (double position, double increment, const RunConstants& constants)
{
    const double next = position + increment;
    if (constants.looping && next >= constants.loopEnd)
    {
        // The remainder keeps the position inside the loop even when one step is longer
        // than the loop.
        return constants.loopStart + std::fmod (next - constants.loopEnd, constants.loopLength);
    }
    return next;
}

[[gnu::always_inline]] inline void NVoice::advancePosition (const RunConstants& constants)
{
    position = nextPosition (position, increment, constants);
    stepTaken = increment;

    // Written so that a position that is not a number ends the voice too.
    if (! (position < constants.sampleEnd))
        finish();
}

[[gnu::always_inline]] inline void NVoice::updateEnvelope (const RunConstants& constants)
{
    if (stepEnvelope (level, attacking, releasing, stealing || killed, constants.attackCoefficient, constants.decayCoefficient,
                      constants.releaseCoefficient, constants.sustainGain))
        finish();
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
