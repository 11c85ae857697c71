#pragma once

#include <cstddef>
#include <cstdint>

// Conversion of raw little-endian WAV samples to the engine's sample types. Samples of
// 1 byte are unsigned, of 2 to 4 bytes signed. A sample is first placed in the upper
// bits of a signed 32-bit value v; int16 is v / 65536 truncated toward zero and float is
// v x 2^-31, so 8-bit 0 and 24-bit 00 00 80 both give -32768 and -1.0.

// [any] count values from raw into destination.
void convertSamples (const uint8_t* raw, int bytesPerSample, size_t count, int16_t* destination);
void convertSamples (const uint8_t* raw, int bytesPerSample, size_t count, float* destination);
