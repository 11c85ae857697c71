#pragma once

#include "engine/NInstrument.h"
#include "tools/render/NRenderLoop.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How the fills of the disk voices' stream buffers reach the render: the streaming thread
// fills ahead and the render makes a fill itself when it reaches a half before it (an
// offline render, which no one waits for), or only the streaming thread, as when a host
// plays.
enum class NStreamFills
{
    renderWaitsForLateFills,
    streamingThreadOnly
};

// The engine rendered directly: its millisecond clock follows the rendered frames and its
// random picks come from a fixed seed, so a render is the same every time. Offline no fill
// is ever late, whatever the streaming thread's pace; left to the streaming thread, a half
// it has not filled in time plays silence until it is filled and is counted in
// streamUnderruns.
// One thread loads and renders (with the engine's second render thread, when asked for).
class NEngineTarget final : public NRenderTarget
{
public:
    // Sets the engine's rate first, so the instrument is read for it.
    explicit NEngineTarget (uint32_t sampleRate, NStreamFills streamFills = NStreamFills::renderWaitsForLateFills);

    // Blocks on I/O, allocates. False, with the reason in error, when the file cannot be
    // opened or is not a readable instrument file. Samples that cannot be found are left
    // out and listed in missingSamples; those found but refused, with the reason, in
    // unreadableSamples.
    bool load (const std::string& path, std::string& error);

    // Offline, the engine may share each run's voices with a second thread (2): the same
    // output. Before the first block.
    void setRenderThreads (int count) { engine.setRenderThreads (count); }

    int channelCount() const override { return outputChannels; }
    void renderBlock (const std::vector<NBlockEvent>& events, float* const* outputs, int frames) override;
    std::optional<uint64_t> streamUnderruns() const override { return engine.streamUnderruns(); }
    std::optional<uint64_t> voicesStolen() const override { return engine.voicesStolen(); }

    std::vector<std::string> missingSamples;
    std::vector<std::string> unreadableSamples;

    // The engine renders into all sixteen stereo outputs of the plug-in.
    static constexpr int outputChannels = 32;

private:
    NInstrument engine;
    uint32_t rate;
    uint64_t framesRendered = 0;
    uint32_t randomState = 1;
};
