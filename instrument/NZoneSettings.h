#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

static_assert (std::endian::native == std::endian::little, "the settings records are little-endian byte images");

// The stored codes of loopMode (the field stays int32_t, a byte image): a one-shot ignores
// note-off, and every value from forwardLoop up loops between loopStart and loopEnd.
namespace NLoopMode
{
enum Code : int32_t { noLoop = 0, oneShot = 1, forwardLoop = 2 };
}

// A zone's settings, stored byte for byte in instrument files. Frame positions count
// frames of the zone's sound.
struct NZoneSettings
{
    int32_t rootKey;
    int32_t keyLow;
    int32_t keyHigh;
    int32_t velocityHigh;
    int32_t velocityLow;
    int32_t loopMode;
    uint64_t sampleStart;
    uint64_t sampleEnd;
    uint64_t loopStart;
    uint64_t loopEnd;
    float zoneVolume;
    float zonePan;
    float attackTime;
    float decayTime;
    float sustainLevel;
    float releaseTime;
    float fineTune;
    int32_t fixedPitch;
    int32_t ignoreVelocity;
    int32_t exclusiveGroup;
    uint8_t reserved96[512];
};

static_assert (sizeof (NZoneSettings) == 608);
static_assert (std::is_trivially_copyable_v<NZoneSettings> && std::is_standard_layout_v<NZoneSettings>);
static_assert (offsetof (NZoneSettings, rootKey) == 0);
static_assert (offsetof (NZoneSettings, keyLow) == 4);
static_assert (offsetof (NZoneSettings, keyHigh) == 8);
static_assert (offsetof (NZoneSettings, velocityHigh) == 12);
static_assert (offsetof (NZoneSettings, velocityLow) == 16);
static_assert (offsetof (NZoneSettings, loopMode) == 20);
static_assert (offsetof (NZoneSettings, sampleStart) == 24);
static_assert (offsetof (NZoneSettings, sampleEnd) == 32);
static_assert (offsetof (NZoneSettings, loopStart) == 40);
static_assert (offsetof (NZoneSettings, loopEnd) == 48);
static_assert (offsetof (NZoneSettings, zoneVolume) == 56);
static_assert (offsetof (NZoneSettings, zonePan) == 60);
static_assert (offsetof (NZoneSettings, attackTime) == 64);
static_assert (offsetof (NZoneSettings, decayTime) == 68);
static_assert (offsetof (NZoneSettings, sustainLevel) == 72);
static_assert (offsetof (NZoneSettings, releaseTime) == 76);
static_assert (offsetof (NZoneSettings, fineTune) == 80);
static_assert (offsetof (NZoneSettings, fixedPitch) == 84);
static_assert (offsetof (NZoneSettings, ignoreVelocity) == 88);
static_assert (offsetof (NZoneSettings, exclusiveGroup) == 92);
static_assert (offsetof (NZoneSettings, reserved96) == 96);
