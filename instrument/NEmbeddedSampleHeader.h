#pragma once

#include <cstdint>

// The 24-byte header in front of sample data stored inside an instrument file, read and
// written whole (little-endian). The frames follow it, interleaved, in the width the
// format gives (2 or 4 bytes per value).
struct NEmbeddedSampleHeader
{
    int32_t format = 0;       // NSoundFile::format16 or NSoundFile::formatFloat
    int32_t sampleRate = 0;   // Hz
    int32_t channels = 0;     // 1 or 2
    int32_t padding = 0;      // any content; written as 0
    int64_t frameCount = 0;
};

static_assert (sizeof (NEmbeddedSampleHeader) == 24);
