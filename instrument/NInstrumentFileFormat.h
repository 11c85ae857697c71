#pragma once

#include "instrument/NGroupSettings.h"
#include "instrument/NInstrumentSettings.h"
#include "instrument/NSoundFile.h"
#include "instrument/NZoneSettings.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The fixed values of the instrument file format ("*.nse"), shared by its reader, its
// writer and the instrument listing.
namespace nse
{
inline constexpr std::array<char, 4> magic { 'N', 'S', 'E', ' ' };
inline constexpr int32_t oldestVersion = 200;
// The version this player writes, which its engine reports as its own.
inline constexpr int32_t currentVersion = 284;

// Byte limits of the stored strings, the terminating zero included.
inline constexpr size_t textLimit = 1024;
inline constexpr size_t layoutLimit = 52428800;

// The fewest bytes a block can take, so that a count can be checked against the bytes
// left in the file before anything is made for it.
inline constexpr uint64_t smallestString = 1;
inline constexpr uint64_t smallestGroupBlock = smallestString + sizeof (NGroupSettings) + sizeof (int32_t);
inline constexpr uint64_t smallestZoneBlock = smallestString + sizeof (NZoneSettings);

// [any] The embedded-sample format an instrument's samples are stored in: the one
// its requested sample type asks for.
inline int32_t embeddedFormatFor (bool sixteenBitSamples)
{
    return sixteenBitSamples ? NSoundFile::format16 : NSoundFile::formatFloat;
}
} // namespace nse
