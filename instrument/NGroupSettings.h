#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

static_assert (std::endian::native == std::endian::little, "the settings records are little-endian byte images");

// The stored codes of a group's modes, each beside the names the player panel lists it
// under (in code order). The record's fields stay int32_t: they are byte images and may
// hold any number a file carries.

// selectMode: when the group sounds. "Manual" groups are switched by the editor only.
namespace NSelectMode
{
enum Code : int32_t { always = 0, channel = 1, note = 2, controller = 3, program = 4, manual = 5 };
inline constexpr std::array<const char*, 6> names { "Always", "Channel", "Note", "Controller", "Program", "Manual" };
static_assert (names.size() == manual + 1);
}

// layerMode: which of the zones under a key and velocity a note starts.
namespace NLayerMode
{
enum Code : int32_t { stack = 0, roundRobin = 1, randomRobin = 2, totalRandom = 3 };
inline constexpr std::array<const char*, 4> names { "Stack", "Round Robin", "Random Robin", "Total Random" };
static_assert (names.size() == totalRandom + 1);
}

// A group's settings, stored byte for byte in instrument files and in the session state.
struct NGroupSettings
{
    int32_t selectMode;
    int32_t selectChannel;
    int32_t selectNote;
    int32_t selectController;
    int32_t selectValueLow;
    int32_t selectValueHigh;
    int32_t selectProgram;
    int32_t layerMode;
    float attackScale;
    float decayScale;
    float sustainScale;
    float releaseScale;
    int32_t keyLow;
    int32_t keyHigh;
    int32_t velocityHigh;
    int32_t velocityLow;
    int32_t releaseTrigger;
    float releaseTriggerDecay;
    float groupVolume;
    int32_t groupDisabled;
    int32_t outputPair;
    float groupPan;
    int32_t active;
    float groupTranspose;
    uint8_t reserved96[484];
};

static_assert (sizeof (NGroupSettings) == 580);
static_assert (std::is_trivially_copyable_v<NGroupSettings> && std::is_standard_layout_v<NGroupSettings>);
static_assert (offsetof (NGroupSettings, selectMode) == 0);
static_assert (offsetof (NGroupSettings, selectChannel) == 4);
static_assert (offsetof (NGroupSettings, selectNote) == 8);
static_assert (offsetof (NGroupSettings, selectController) == 12);
static_assert (offsetof (NGroupSettings, selectValueLow) == 16);
static_assert (offsetof (NGroupSettings, selectValueHigh) == 20);
static_assert (offsetof (NGroupSettings, selectProgram) == 24);
static_assert (offsetof (NGroupSettings, layerMode) == 28);
static_assert (offsetof (NGroupSettings, attackScale) == 32);
static_assert (offsetof (NGroupSettings, decayScale) == 36);
static_assert (offsetof (NGroupSettings, sustainScale) == 40);
static_assert (offsetof (NGroupSettings, releaseScale) == 44);
static_assert (offsetof (NGroupSettings, keyLow) == 48);
static_assert (offsetof (NGroupSettings, keyHigh) == 52);
static_assert (offsetof (NGroupSettings, velocityHigh) == 56);
static_assert (offsetof (NGroupSettings, velocityLow) == 60);
static_assert (offsetof (NGroupSettings, releaseTrigger) == 64);
static_assert (offsetof (NGroupSettings, releaseTriggerDecay) == 68);
static_assert (offsetof (NGroupSettings, groupVolume) == 72);
static_assert (offsetof (NGroupSettings, groupDisabled) == 76);
static_assert (offsetof (NGroupSettings, outputPair) == 80);
static_assert (offsetof (NGroupSettings, groupPan) == 84);
static_assert (offsetof (NGroupSettings, active) == 88);
static_assert (offsetof (NGroupSettings, groupTranspose) == 92);
static_assert (offsetof (NGroupSettings, reserved96) == 96);
