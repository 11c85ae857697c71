#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

static_assert (std::endian::native == std::endian::little, "the settings records are little-endian byte images");

// The stored codes of the instrument's modes, each beside the names the player panel lists
// it under (in code order). The record's fields stay int32_t: they are byte images and may
// hold any number a file carries.

// interpolation: the voices' resampling kernel; other values play silence.
namespace NInterpolationMode
{
enum Code : int32_t { low = 0, mid = 1, high = 2 };
inline constexpr std::array<const char*, 3> names { "Low", "Mid", "High" };
static_assert (names.size() == high + 1);
}

// velocityCurve: the curve from velocity to gain; other values play "Weak".
namespace NVelocityCurve
{
enum Code : int32_t { normal = 0, weak = 1, strong = 2 };
inline constexpr std::array<const char*, 3> names { "Normal", "Weak", "Strong" };
static_assert (names.size() == strong + 1);
}

// voiceMode: how many notes sound at once and whether new notes glide.
namespace NVoiceMode
{
enum Code : int32_t { poly = 0, mono = 1, legato = 2 };
inline constexpr std::array<const char*, 3> names { "Poly", "Mono", "Legato" };
static_assert (names.size() == legato + 1);
}

// lfoShape: the LFO's wave; other values keep the wave it has.
namespace NLfoShape
{
enum Code : int32_t { triangle = 0, sine = 1, saw = 2, square = 3, exponent = 4 };
inline constexpr std::array<const char*, 5> names { "Triangle", "Sin", "Saw", "Square", "Exponent" };
static_assert (names.size() == exponent + 1);
}

// lfoTarget: what the LFO moves.
namespace NLfoTarget
{
enum Code : int32_t { none = 0, pitch = 1, expression = 2, pan = 3 };
inline constexpr std::array<const char*, 4> names { "None", "Pitch", "Expression", "Pan" };
static_assert (names.size() == pan + 1);
}

// modSource: what sets the LFO's depth besides the panel and the host.
namespace NModSource
{
enum Code : int32_t { none = 0, modWheel = 1, afterTouch = 2, velocity = 3 };
inline constexpr std::array<const char*, 4> names { "None", "Mod Wheel", "After Touch", "Velocity" };
static_assert (names.size() == velocity + 1);
}

// filterType: the master filter.
namespace NFilterType
{
enum Code : int32_t { none = 0, lowPass = 1, highPass = 2 };
inline constexpr std::array<const char*, 3> names { "None", "Low Pass", "High Pass" };
static_assert (names.size() == highPass + 1);
}

// The instrument's global settings, stored byte for byte in instrument files and in the
// session state. The pairs at offsets 0 to 28 hold the value in force and the value the
// instrument asks for.
struct NInstrumentSettings
{
    int32_t streamBufferFrames;
    int32_t requestedStreamBufferFrames;
    int32_t sixteenBitSamples;
    int32_t requestedSixteenBitSamples;
    int32_t diskStreaming;
    int32_t requestedDiskStreaming;
    int32_t voiceCount;
    int32_t requestedVoiceCount;
    int32_t interpolation;
    int32_t velocityCurve;
    int32_t voiceMode;
    float glideTime;
    float volume;
    float pan;
    int32_t lfoShape;
    int32_t lfoTarget;
    int32_t modSource;
    float lfoRate;
    float lfoDepth;
    float reverbAmount;
    int32_t velocityRangeLow;
    int32_t velocityRangeHigh;
    uint8_t reserved88[4];
    int32_t filterType;
    float filterCutoff;
    uint32_t instrumentColour;
    int32_t clipOutput;
    uint8_t reserved108[484];
};

static_assert (sizeof (NInstrumentSettings) == 592);
static_assert (std::is_trivially_copyable_v<NInstrumentSettings> && std::is_standard_layout_v<NInstrumentSettings>);
static_assert (offsetof (NInstrumentSettings, streamBufferFrames) == 0);
static_assert (offsetof (NInstrumentSettings, requestedStreamBufferFrames) == 4);
static_assert (offsetof (NInstrumentSettings, sixteenBitSamples) == 8);
static_assert (offsetof (NInstrumentSettings, requestedSixteenBitSamples) == 12);
static_assert (offsetof (NInstrumentSettings, diskStreaming) == 16);
static_assert (offsetof (NInstrumentSettings, requestedDiskStreaming) == 20);
static_assert (offsetof (NInstrumentSettings, voiceCount) == 24);
static_assert (offsetof (NInstrumentSettings, requestedVoiceCount) == 28);
static_assert (offsetof (NInstrumentSettings, interpolation) == 32);
static_assert (offsetof (NInstrumentSettings, velocityCurve) == 36);
static_assert (offsetof (NInstrumentSettings, voiceMode) == 40);
static_assert (offsetof (NInstrumentSettings, glideTime) == 44);
static_assert (offsetof (NInstrumentSettings, volume) == 48);
static_assert (offsetof (NInstrumentSettings, pan) == 52);
static_assert (offsetof (NInstrumentSettings, lfoShape) == 56);
static_assert (offsetof (NInstrumentSettings, lfoTarget) == 60);
static_assert (offsetof (NInstrumentSettings, modSource) == 64);
static_assert (offsetof (NInstrumentSettings, lfoRate) == 68);
static_assert (offsetof (NInstrumentSettings, lfoDepth) == 72);
static_assert (offsetof (NInstrumentSettings, reverbAmount) == 76);
static_assert (offsetof (NInstrumentSettings, velocityRangeLow) == 80);
static_assert (offsetof (NInstrumentSettings, velocityRangeHigh) == 84);
static_assert (offsetof (NInstrumentSettings, reserved88) == 88);
static_assert (offsetof (NInstrumentSettings, filterType) == 92);
static_assert (offsetof (NInstrumentSettings, filterCutoff) == 96);
static_assert (offsetof (NInstrumentSettings, instrumentColour) == 100);
static_assert (offsetof (NInstrumentSettings, clipOutput) == 104);
static_assert (offsetof (NInstrumentSettings, reserved108) == 108);

// The sizing values come from instrument files and are checked where they are used: a
// value outside its range is replaced by the default (a voice count above the range by its
// top), the stored bytes stay as they are. The fields are read with relaxed loads, so the
// audio thread may ask too.
//
// The most voices the engine builds: 128 held notes of a preset with two mono voices a
// note, with as many again in their releases. Measured, that many streamed voices all
// sounding take about 0.55 of a 64-frame period on one thread, twice as many more than
// the period (bench/RESULTS.md); idle voices cost little, so the limit is what sounding
// ones cost.
constexpr int32_t maximumVoiceCount = 512;
// [any] 1..maximumVoiceCount; more plays maximumVoiceCount, less than 1 the default, 32.
int32_t usableVoiceCount (const NInstrumentSettings& settings);
// [any] 64..441000, else 44100; lowered (not below 64) so that the usable voice count's
// stream buffers, two halves of two channels each, stay within maximumStreamBufferBytes.
int32_t usableStreamBufferFrames (const NInstrumentSettings& settings);
constexpr int64_t maximumStreamBufferBytes = int64_t { 128 } << 20;
