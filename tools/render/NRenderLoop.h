#pragma once

#include "tools/render/NBlockSchedule.h"
#include "tools/render/NSongTiming.h"
#include "tools/common/NWavWriter.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What renders the audio: the engine itself, or the plug-in in a host.
class NRenderTarget
{
public:
    virtual ~NRenderTarget() = default;

    // The channels of every block: stereo pairs, pair k on channels 2k and 2k + 1.
    virtual int channelCount() const = 0;

    // Renders frames frames into outputs (channelCount pointers), the events taking effect at
    // their offsets. Blocks follow each other without gaps.
    virtual void renderBlock (const std::vector<NBlockEvent>& events, float* const* outputs, int frames) = 0;

    // Render thread. The stream buffer halves the voices reached before their fill was made,
    // or none when the target cannot tell.
    virtual std::optional<uint64_t> streamUnderruns() const { return std::nullopt; }
    // Render thread. The sounding voices taken for a new note for want of a free one, or
    // none when the target cannot tell.
    virtual std::optional<uint64_t> voicesStolen() const { return std::nullopt; }
};

struct NRenderSettings
{
    uint32_t sampleRate = 44100;
    uint32_t blockFrames = 512;
    std::vector<int> pairs { 0 };   // zero-based output pairs written to the file, in order
    // After the song's end the render goes on until the written channels have stayed below
    // silenceLevel for silenceSeconds, or for at most longestTailSeconds.
    float silenceLevel = 3.1623e-5f;   // -90 dBFS
    double silenceSeconds = 0.5;
    double longestTailSeconds = 30.0;
};

struct NRenderResult
{
    bool rendered = false;
    std::string error;
    uint64_t frames = 0;
    float peak = 0.0f;       // of the written channels
    bool tailCut = false;    // the tail still sounded when the longest tail ended
};

// Called after every block with the frames rendered and the song's length in frames.
using NRenderProgress = std::function<void (uint64_t framesDone, uint64_t songFrames)>;

// Any thread. The most blocks renderSong renders of the song: to its end and the longest tail.
uint64_t mostBlocksOf (const NSong& song, const NRenderSettings& settings);

// One thread; allocates and writes the file. Renders the song block by block into writer,
// which must be open with one channel per written pair channel.
NRenderResult renderSong (NRenderTarget& target, const NSong& song, const NRenderSettings& settings, NWavWriter& writer,
                          const NRenderProgress& progress = {});
