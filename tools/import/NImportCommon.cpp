#include "NImportCommon.h"

#include "engine/NInstrument.h"
#include "instrument/NInstrumentWriter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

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

void finishImport (const NInstrumentDocument& document, const std::filesystem::path& outPath, StagedFiles& files,
                   const std::string& unit, ImportResult& result)
{
    if (std::all_of (document.groups.begin(), document.groups.end(), [] (const NGroupDocument& g) { return g.zones.empty(); }))
    {
        result.error = "no " + unit + " could be imported";
        return;
    }
    errno = 0;
    if (! writeInstrumentFile (files.stage (outPath).string(), document))
    {
        result.error = failureText ("write", outPath, errno);
        return;
    }
    result.written = files.commit (result.error);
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
