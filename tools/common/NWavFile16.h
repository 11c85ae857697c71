#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Any thread; blocks on I/O and allocates. Writes a whole 16-bit PCM WAV file of one or two
// channels from interleaved frames; false, with no file left behind, when it cannot be written.
bool writeWave16 (const std::string& path, int channels, uint32_t sampleRate, const std::vector<int16_t>& frames);
