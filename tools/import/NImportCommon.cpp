#include "NImportCommon.h"

#include "engine/NInstrument.h"

#include <cctype>

namespace importer
{
NInstrumentDocument emptyInstrumentDocument (const InstrumentOptions& options)
{
    NInstrumentDocument document;
    const NInstrument engine;   // a new engine's settings and layout are what a new instrument starts with
    document.settings = engine.settings;
    document.layoutXml = engine.layoutXml;
    auto& s = document.settings;
    s.diskStreaming = s.requestedDiskStreaming = options.streaming ? 1 : 0;
    s.streamBufferFrames = s.requestedStreamBufferFrames = importedStreamBufferFrames;
    if (options.voiceCount)
        s.voiceCount = s.requestedVoiceCount = *options.voiceCount;
    return document;
}

std::string sampleFolderName (const std::filesystem::path& outPath)
{
    return outPath.stem().string() + " Samples";
}

std::string fileNamePart (const std::string& name)
{
    std::string part;
    for (const char c : name)
        part += std::isalnum (static_cast<unsigned char> (c)) || c == '-' || c == '_' || c == ' ' ? c : '_';
    return part;
}

void LeftOutTally::addNotes (std::vector<std::string>& notes, const std::string& unit, const std::string& heading) const
{
    for (const auto& [what, count] : counts)
        notes.push_back (heading + ": " + what + " (" + std::to_string (count) + " " + unit + (count == 1 ? "" : "s") + ")");
}
} // namespace importer
