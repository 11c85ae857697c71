/*
 * Loads a zone's sound from a WAV file or from a block in a shared instrument file, holds its
 * frames in memory and derives the gains and envelope coefficients of the zone. Loading takes the
 * sound's length and loop points into the settings, then holds the whole sound or, when streaming,
 * a first stretch with the loop unrolled; later fills read on from a given position. Both ways ask
 * the owner's registry for matching data before reading. The reading routines lock the shared file
 * themselves, so their callers must not hold that lock.
 */
#include "instrument/NZone.h"

#include "instrument/NBalance.h"
#include "instrument/NEmbeddedSoundFile.h"
#include "instrument/NGroup.h"
#include "instrument/NInstrumentSettings.h"
#include "instrument/NSettingsField.h"
#include "instrument/NWaveFile.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace
{
// The group values that shape a zone; a zone without a group takes the neutral ones.
struct GroupShaping
{
    // A scale of 1, a volume of 0 dB and a pan of 0 leave the zone's own values unchanged in
    // recomputeZone. The sustain scale acts there as an offset in dB, not as a factor.
    float attackScale = 1.0f;
    float decayScale = 1.0f;
    float sustainScale = 1.0f;
    float releaseScale = 1.0f;
    float groupVolume = 0.0f;
    float groupPan = 0.0f;
};

GroupShaping shapingOf (const NGroup* group)
{
    if (group == nullptr)
        return {};
    // The values below fill GroupShaping by position, so their order must follow the order of its
    // fields.
    const auto& s = group->settings;
    return { loadField (s.attackScale), loadField (s.decayScale), loadField (s.sustainScale),
             loadField (s.releaseScale), loadField (s.groupVolume), loadField (s.groupPan) };
}

// 1 - e^(-1 / samples) for a time constant in milliseconds, or `otherwise` for times <= 0.
float envelopeCoefficient (double milliseconds, double sampleRate, float otherwise)
{
    if (milliseconds <= 0.0)
        return otherwise;
    // 10 ms at 48000 Hz are 480 samples, which gives 1 - e^(-1/480), about 0.00208.
    return static_cast<float> (1.0 - std::exp (-1.0 / (milliseconds * sampleRate / 1000.0)));
}

// The two overloads let the templates below read either sample type: the destination's type picks
// the call.
uint64_t readFrames (NSoundFile& sound, int16_t* destination, uint64_t frames)
{
    return sound.readFrames16 (destination, frames);
}

uint64_t readFrames (NSoundFile& sound, float* destination, uint64_t frames)
{
    return sound.readFramesFloat (destination, frames);
}
}

NZone::NZone (NZoneOwner& zoneOwner)
    : owner (zoneOwner),
      streaming (loadField (zoneOwner.ownerSettings().diskStreaming) != 0),
      sixteenBit (loadField (zoneOwner.ownerSettings().sixteenBitSamples) != 0),
      preloadFrames (usableStreamBufferFrames (zoneOwner.ownerSettings()))
{
}

// The result of loadSound is dropped here; a zone whose sound could not be loaded is told by
// loaded staying false.
NZone::NZone (NZoneOwner& zoneOwner, const std::string& path, std::shared_ptr<NSharedInstrumentFile> file, uint64_t position)
    : NZone (zoneOwner)
{
    loadSound (path, std::move (file), position);
}

// The owner is told while the zone's members still exist, as they are destroyed after this body.
NZone::~NZone()
{
    owner.releaseZone (*this);
}

// Replaces the zone's sound. The old data is freed first, so a failed load leaves the zone without
// data. A reload takes the new sound's end and loop points but keeps the loop mode, envelope and
// root key already set.
bool NZone::loadSound (const std::string& path, std::shared_ptr<NSharedInstrumentFile> file, uint64_t position)
{
    const bool hadSound = sound != nullptr;
    sound.reset();
    freeData();
    loaded = false;
    sharedFile = std::move (file);
    embeddedPosition = position;
    if (sharedFile != nullptr)
        sound = std::make_unique<NEmbeddedSoundFile>();
    else
        sound = std::make_unique<NWaveFile>();

    bool opened = false;
    {
        // Held for the opening alone: preload and loadWhole lock the same mutex further down, and
        // a std::mutex cannot be locked twice by one thread.
        const auto lock = lockSharedFile();
        opened = sound->open (path, sharedFile != nullptr ? sharedFile->file.get() : nullptr, position);
    }
    mono = sound->channelCount() == 1;
    loadedSampleRate = sound->sampleRate();
    // A sound without frames has no last frame for sampleEnd: it is refused like one that
    // cannot be read.
    if (! opened || sound->frameCount() == 0)
    {
        sound->close();
        return false;
    }

    NZoneSettings& s = settings;
    // The index of the last frame, not a count: 1000 frames give 999.
    s.sampleEnd = sound->frameCount() - 1;
    if (! hadSound)
    {
        s.loopMode = NLoopMode::noLoop;
        s.attackTime = 0.0f;
        s.decayTime = 0.0f;
        s.sustainLevel = 0.0f;
        s.releaseTime = 100.0f;
    }
    if (sound->hasLoop())
    {
        if (! hadSound)
            s.loopMode = NLoopMode::forwardLoop;
        s.loopStart = sound->soundLoopStart();
        s.loopEnd = sound->soundLoopEnd();
    }
    else
    {
        s.loopStart = 0;
        s.loopEnd = s.sampleEnd;
    }
    // The unity note's low byte as a signed byte, as the player has always read it: a note
    // above 127 in a damaged file reads negative.
    if (sound->hasRootKey() && ! hadSound)
        s.rootKey = sound->soundRootKey();   // NOLINT(bugprone-signed-char-misuse)

    // The positions and loop mode must be set by now: the preload starts at sampleStart, unrolls
    // the loop and is shared under a key built from these values.
    if (streaming)
        preload();
    else
        loadWhole();
    recomputeZone();
    loaded = true;
    return true;
}

void NZone::preload()
{
    withOpenSound ([this] (auto sample) { preloadAs<decltype (sample)>(); });
}

// Runs inside withOpenSound, but fill closes the sound before hold is reached; hold needs just the
// channel count, which a closed sound still knows.
template <class Sample>
void NZone::preloadAs()
{
    NSoundDataRegistry* const registry = owner.sharedSoundData();
    const NSoundDataKey key = preloadKey();
    const auto frames = static_cast<uint64_t> (preloadFrames);
    if (registry != nullptr)
        if (auto shared = registry->find<Sample> (key))
        {
            hold<Sample> (std::move (shared), frames);
            return;
        }

    auto data = freshData<Sample> (frames);
    // Stays 0 when fill cannot reopen the sound, so data that was never read is not published.
    uint64_t delivered = 0;
    fill (settings.sampleStart, std::span<Sample> (*data), &delivered);
    NSoundDataRegistry::Data<Sample> preloaded = std::move (data);
    // A short read stays this zone's own: another zone reads the sound for itself.
    if (registry != nullptr && delivered == frames)
        registry->publish (key, preloaded);
    hold<Sample> (std::move (preloaded), frames);
}

void NZone::loadWhole()
{
    withOpenSound ([this] (auto sample) { loadWholeAs<decltype (sample)>(); });
}

template <class Sample>
void NZone::loadWholeAs()
{
    NSoundDataRegistry* const registry = owner.sharedSoundData();
    const NSoundDataKey key = wholeSoundKey();
    const uint64_t frames = sound->frameCount();
    if (registry != nullptr)
        if (auto shared = registry->find<Sample> (key))
        {
            hold<Sample> (std::move (shared), frames);
            return;
        }

    auto data = freshData<Sample> (frames);
    uint64_t delivered = 0;
    {
        const auto lock = lockSharedFile();
        // Reading starts at frame 0 whatever sampleStart says, so zones with different start
        // points can share the data.
        sound->seekFrame (0);
        delivered = readIntoBuffer (std::span<Sample> (*data), frames, 0);
    }
    NSoundDataRegistry::Data<Sample> whole = std::move (data);
    // A short read stays this zone's own: another zone reads the sound for itself.
    if (registry != nullptr && delivered == frames)
        registry->publish (key, whole);
    hold<Sample> (std::move (whole), frames);
}

// Brings the positions into the sound, each step relying on the ones before it. With 1000 frames,
// an end of 5000 becomes 999, a start of 2000 becomes 999 and then 998, and a loop from 0 to 3000
// becomes 998 to 999. Without a sound or frames nothing changes.
void NZone::clampPositions()
{
    const uint64_t frames = sound != nullptr ? sound->frameCount() : 0;
    if (frames == 0)
        return;

    NZoneSettings& s = settings;
    if (s.sampleEnd >= frames)
        s.sampleEnd = frames - 1;
    if (s.sampleStart >= frames)
        s.sampleStart = frames - 1;
    // The positions are unsigned: with an end of 0, the subtraction below would wrap to a huge
    // start. The loop end gets the same treatment further down.
    if (s.sampleEnd == 0)
        s.sampleEnd = 1;
    if (s.sampleStart >= s.sampleEnd)
        s.sampleStart = s.sampleEnd - 1;
    if (s.loopEnd > s.sampleEnd)
        s.loopEnd = s.sampleEnd;
    if (s.loopStart < s.sampleStart)
        s.loopStart = s.sampleStart;
    if (s.loopEnd == 0)
        s.loopEnd = 1;
    if (s.loopStart >= s.loopEnd)
        s.loopStart = s.loopEnd - 1;

    // The preload starts at sampleStart and unrolls the loop, both of which may have moved.
    if (streaming)
        preload();
}

uint64_t NZone::fillStreamBuffer (uint64_t position, std::span<int16_t> destination)
{
    return fill (position, destination);
}

uint64_t NZone::fillStreamBuffer (uint64_t position, std::span<float> destination)
{
    return fill (position, destination);
}

// Returns the position where the next fill goes on, not a number of frames; that number goes to
// framesRead when it is given. If the sound cannot be reopened, the position comes back unchanged
// and framesRead is not written.
template <class Sample>
uint64_t NZone::fill (uint64_t position, std::span<Sample> destination, uint64_t* framesRead)
{
    const auto lock = lockSharedFile();
    if (! reopenSound())
        return position;

    const auto channels = static_cast<uint64_t> (sound->channelCount());
    // One fill delivers at most preloadFrames, even into a larger destination, whose remainder
    // stays untouched.
    const uint64_t frames = std::min (static_cast<uint64_t> (preloadFrames), destination.size() / channels);
    const int32_t loopMode = loadField (settings.loopMode);
    const uint64_t loopStart = loadField (settings.loopStart);
    const uint64_t loopEnd = loadField (settings.loopEnd);
    // A loop that ends where it starts, or before, has no frames to repeat: not unrolled.
    const bool looping = repeatsLoop (loopMode, loopStart, loopEnd);
    // Meaningful only when looping, as the unsigned difference wraps otherwise. For a loop from
    // 100 to 400 it is 300, and a position of 750 becomes 100 + 350 % 300 = 150.
    const uint64_t loopLength = loopEnd - loopStart;

    // A position past the loop's end continues where the loop would have brought it.
    if (looping && position > loopEnd)
        position = loopStart + (position - loopEnd) % loopLength;

    uint64_t next = 0;
    uint64_t delivered = 0;
    // A reopened sound starts at frame 0 and one still open stands where its last read ended, so
    // each fill seeks.
    sound->seekFrame (position);
    if (looping && frames > loopEnd - position)
    {
        // The frames up to loopEnd, then whole loops, then the start of one more.
        const uint64_t first = loopEnd - position;
        // With a loop from 100 to 400, position 350 and 1000 frames: first is 50, rest 950, count
        // 3 and remainder 50, so the next fill starts at 150. A position at loopEnd gives a first
        // of 0 and goes straight to the loop.
        const uint64_t rest = frames - first;
        const uint64_t count = rest / loopLength;
        const uint64_t remainder = rest % loopLength;
        delivered += readIntoBuffer (destination, first, 0);
        // The loop is read from the file once; its repeats are copied from the buffer,
        // as a short loop would otherwise cost a read for every repeat.
        uint64_t loopInBuffer = 0;
        const auto repeatLoop = [&] (uint64_t frames, uint64_t offset) {
            if (loopInBuffer == loopLength)
            {
                std::copy_n (destination.data() + first * channels, frames * channels, destination.data() + offset * channels);
                return frames;
            }
            sound->seekFrame (loopStart);
            const uint64_t read = readIntoBuffer (destination, frames, offset);
            // Later repeats copy from offset first, where just the first repeat lands. If that
            // read was short, loopInBuffer stays below loopLength and the later repeats go to the
            // file again.
            if (offset == first)
                loopInBuffer = read;
            return read;
        };
        for (uint64_t i = 0; i < count; ++i)
            delivered += repeatLoop (loopLength, first + i * loopLength);
        const uint64_t last = repeatLoop (remainder, first + count * loopLength);
        delivered += last;
        next = loopStart + last;
    }
    else
    {
        delivered = readIntoBuffer (destination, frames, 0);
        next = position + delivered;
    }
    sound->close();
    if (framesRead != nullptr)
        *framesRead = delivered;
    return next;
}

// The offset counts frames, not values: offset 50 in a stereo sound is value 100. Nothing is
// checked here, so offset plus frames must fit the destination.
template <class Sample>
uint64_t NZone::readIntoBuffer (std::span<Sample> destination, uint64_t frames, uint64_t offset)
{
    const auto channels = static_cast<uint64_t> (sound->channelCount());
    return readFrames (*sound, destination.data() + offset * channels, frames);
}

// Calls step with a zero sample whose type alone matters: it selects the 16-bit or float version.
// Step is skipped when the sound cannot be opened or the owner does not want frames read.
template <class Step>
void NZone::withOpenSound (Step step)
{
    if (! reopenSound())
        return;
    // Closed again when nothing is read too: a look at many zones must not hold their files.
    const bool readsFrames = owner.sampleReading() == NSampleReading::frames;
    if (readsFrames && sixteenBit)
        step (int16_t {});
    else if (readsFrames)
        step (float {});
    sound->close();
}

// The vector starts out zeroed, so frames that a short read does not deliver are silence.
template <class Sample>
std::shared_ptr<std::vector<Sample>> NZone::freshData (uint64_t frames) const
{
    return std::make_shared<std::vector<Sample>> (frames * static_cast<uint64_t> (sound->channelCount()));
}

// Frees the data of both sample types before taking the new one. The argument keeps its own
// reference, so this holds even when the same data is taken again.
template <class Sample>
void NZone::hold (NSoundDataRegistry::Data<Sample> data, uint64_t frames)
{
    freeData();
    valuesPerFrame = static_cast<uint32_t> (sound->channelCount());
    heldFrames = frames;
    if constexpr (std::is_same_v<Sample, int16_t>)
    {
        // Must come before the move, which leaves data null.
        data16 = *data;
        owned16 = std::move (data);
    }
    else
    {
        dataFloat = *data;
        ownedFloat = std::move (data);
    }
}

void NZone::freeData()
{
    data16 = {};
    dataFloat = {};
    owned16.reset();
    ownedFloat.reset();
    heldFrames = 0;
}

NSoundDataKey NZone::wholeSoundKey() const
{
    // An embedded sound is told by its shared file object's address and its block position, a WAV
    // file by its path. The sample type belongs to the key because the same sound read as floats
    // is different data.
    NSoundDataKey key;
    if (sharedFile != nullptr)
    {
        key.file = reinterpret_cast<uintptr_t> (sharedFile.get());
        key.position = embeddedPosition;
    }
    else
        key.path = sound->path();
    key.sixteenBit = sixteenBit;
    key.channels = sound->channelCount();
    key.frames = sound->frameCount();
    return key;
}

NSoundDataKey NZone::preloadKey() const
{
    NSoundDataKey key = wholeSoundKey();
    key.preloadFrames = static_cast<uint64_t> (preloadFrames);
    key.preloadStart = loadField (settings.sampleStart);
    const uint64_t loopStart = loadField (settings.loopStart);
    const uint64_t loopEnd = loadField (settings.loopEnd);
    // Loop points enter the key only if the loop is unrolled; zones that do not loop can share a
    // preload although their loop points differ.
    if (repeatsLoop (loadField (settings.loopMode), loopStart, loopEnd))
    {
        key.loopStart = loopStart;
        key.loopEnd = loopEnd;
    }
    return key;
}

bool NZone::reopenSound()
{
    if (sound == nullptr)
        return false;
    // Reopening reports nothing itself, so isOpen gives the result. A WAV file that is already
    // open is left as it is.
    sound->reopen();
    return sound->isOpen();
}

std::unique_lock<std::mutex> NZone::lockSharedFile() const
{
    // The empty lock owns no mutex, so callers use the same code for a WAV file, which has no
    // shared handle to guard.
    if (sharedFile == nullptr)
        return {};
    return std::unique_lock<std::mutex> (sharedFile->mutex);
}

// Must run again after a change to the settings, the group's shaping or the sample rate, as the
// results are stored. Each relaxed store stands alone: a reader on another thread may see new and
// old values mixed.
void NZone::recomputeZone()
{
    const GroupShaping g = shapingOf (group);
    const double sampleRate = owner.getSampleRate();

    const double attack = g.attackScale * settings.attackTime;
    double decay = g.decayScale * settings.decayTime;
    double release = g.releaseScale * settings.releaseTime;

    // Each 0.1 of sustain scale below 1 takes off 3 dB. A level of -6 dB with a scale of 0.5 gives
    // -21 dB, a gain of about 0.089; sums above 0 dB are cut to 0.
    const double sustainDb = std::min (0.0, settings.sustainLevel + (g.sustainScale - 1.0) * 30.0);
    // A decay time of 0 would store a coefficient of 0, so a sustain below full level gets 1 ms
    // instead.
    if (sustainDb < 0.0 && decay == 0.0)
        decay = 1.0;
    // A one-shot zone keeps a release of 0 or less, and with it a coefficient of 0; the other loop
    // modes get at least a real time of 1 ms here.
    if (release <= 0.0 && settings.loopMode != NLoopMode::oneShot)
        release = 1.0;

    attackCoefficient.store (envelopeCoefficient (attack, sampleRate, 1.0f), std::memory_order_relaxed);
    decayCoefficient.store (envelopeCoefficient (decay, sampleRate, 0.0f), std::memory_order_relaxed);
    releaseCoefficient.store (envelopeCoefficient (release, sampleRate, 0.0f), std::memory_order_relaxed);
    sustainGain.store (static_cast<float> (std::pow (10.0, sustainDb / 20.0)), std::memory_order_relaxed);

    // A group at -30 dB or lower silences the zone whatever its own volume. Above that the dB
    // values add up: -6 and 3 give -3 dB, a gain of about 0.708.
    const double gain = g.groupVolume <= -30.0f ? 0.0 : std::pow (10.0, (g.groupVolume + settings.zoneVolume) / 20.0);
    zoneGain.store (static_cast<float> (gain), std::memory_order_relaxed);

    // The sum can leave the pan range: 0.8 and 0.5 make 1.3, which is held at 1.
    const NBalance balance = balanceGains (std::clamp (settings.zonePan + g.groupPan, -1.0f, 1.0f));
    leftPanGain.store (balance.left, std::memory_order_relaxed);
    rightPanGain.store (balance.right, std::memory_order_relaxed);
}
