#pragma once

#include <cstddef>

// Bounds on what a player layout may ask for. A layout comes from an instrument file,
// so it is outside input: whatever exceeds these is refused or cut back, never trusted.
namespace layoutLimits
{
// The whole layout text, in bytes.
inline constexpr size_t maximumTextBytes = 64u << 20;

// Element nesting; real layouts nest three deep. The parser recurses once per level.
inline constexpr int maximumNesting = 64;

// One attribute value in bytes, and the character references in it: the parser grows
// an attribute value by exact-size copies at every reference.
inline constexpr size_t maximumAttributeBytes = 1u << 20;
inline constexpr int maximumAttributeReferences = 256;

// Panel width and height, and the extent of control positions and sizes, in pixels.
inline constexpr int maximumPanelExtent = 4096;

// Controls and pictures read from one layout; the ones beyond are ignored.
inline constexpr int maximumControls = 4096;
inline constexpr int maximumPictures = 4096;

// One picture: its encoded bytes, its sides and its pixels; and the pixels of all
// pictures of one layout together.
inline constexpr size_t maximumPictureBytes = 16u << 20;
inline constexpr int maximumPictureSide = 16384;
inline constexpr long long maximumPicturePixels = 16ll << 20;
inline constexpr long long maximumLayoutPixels = 64ll << 20;
}
