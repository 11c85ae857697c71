// Feeds arbitrary bytes to the sound font reader; an accepted font must be whole (every
// index inside its list, every sample inside the data), and every preset is resolved into
// its regions, whose samples must exist. Any broken invariant aborts.

#include "NSoundFont.h"
#include "NSoundFontPreset.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
void require (bool condition)
{
    if (! condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    std::string error;
    const auto font = sf2::readSoundFont ({ data, data + size }, error);
    require (font.has_value() == error.empty());
    if (! font)
        return 0;
    require (! font->presets.empty());
    for (const auto& sample : font->samples)
        require ((sample.sampleType & sf2::romSample) != 0 || (sample.start <= sample.end && sample.end <= font->sampleData.size()));
    for (size_t p = 0; p < font->presets.size(); ++p)
        for (const auto& layer : sf2::resolvePreset (*font, p))
            for (const auto& region : layer.regions)
            {
                require (region.sample < font->samples.size());
                require (region.keyLow <= region.keyHigh && region.velocityLow <= region.velocityHigh);
            }
    return 0;
}
