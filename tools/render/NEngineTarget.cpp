#include "tools/render/NEngineTarget.h"

#include "instrument/NInstrumentReadListener.h"
#include "platform/NFile.h"

namespace
{
class MissingSamples final : public NInstrumentReadListener
{
public:
    MissingSamples (std::vector<std::string>& missingList, std::vector<std::string>& unreadableList)
        : missing (missingList), unreadable (unreadableList)
    {
    }
    void zoneRead (const NZoneReadReport& report) override
    {
        if (report.zone != nullptr)
            return;
        if (report.unreadable.empty())
            missing.push_back (report.sampleReference);
        else
            unreadable.push_back (report.sampleReference + " (" + report.unreadable + ")");
    }

private:
    std::vector<std::string>& missing;
    std::vector<std::string>& unreadable;
};
} // namespace

NEngineTarget::NEngineTarget (uint32_t sampleRate, NStreamFills streamFills) : rate (sampleRate)
{
    engine.setClock ([this] { return static_cast<double> (framesRendered) * 1000.0 / rate; });
    // The classic C library generator with a fixed seed, 0..32767 (within RAND_MAX).
    engine.setRandomSource ([this] {
        randomState = randomState * 1103515245u + 12345u;
        return static_cast<int> ((randomState >> 16) & 0x7FFF);
    });
    engine.setSampleRate (static_cast<float> (sampleRate));
    engine.setOfflineRender (streamFills == NStreamFills::renderWaitsForLateFills);
}

bool NEngineTarget::load (const std::string& path, std::string& error)
{
    if (NOpenFailure failure; openFileUtf8 (path, failure) == nullptr)
    {
        error = "cannot open the instrument " + path + ": " + failure.reason();
        return false;
    }
    MissingSamples listener (missingSamples, unreadableSamples);
    engine.setBusy (true);
    const bool read = engine.readInstrumentFile (path, &listener);
    engine.setBusy (false);
    if (! read)
        error = "not a readable instrument file: " + path;
    return read;
}

void NEngineTarget::renderBlock (const std::vector<NBlockEvent>& events, float* const* outputs, int frames)
{
    for (const auto& e : events)
        engine.addHostEvent (e.status & 0xF0, e.status & 0x0F, e.data1, e.data2, e.offset);
    engine.render (outputs, outputChannels, frames);
    framesRendered += static_cast<uint64_t> (frames);
}
