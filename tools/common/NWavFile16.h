#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Any thread; blocks on I/O and allocates. Writes a whole 16-bit PCM WAV file of one or two
// channels from interleaved frames; false, with the reason in error, when it cannot be
// written: then nothing of it is left and a file that was at path stays as it was.
bool writeWave16 (const std::string& path, int channels, uint32_t sampleRate, const std::vector<int16_t>& frames,
                  std::string& error);
