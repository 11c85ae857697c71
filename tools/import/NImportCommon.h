#pragma once

#include "instrument/NInstrumentDocument.h"
#include "tools/import/NStagedFiles.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What the importers of other instrument formats share: their options, their result, the
// instrument they start from and how they tell what they leave out.
namespace importer
{
struct InstrumentOptions
{
    std::optional<int> voiceCount;   // the instrument's polyphony; the engine's default when empty
    bool streaming = true;           // voices stream from disk; false: samples held in memory
};

struct ImportResult
{
    bool written = false;
    std::string error;               // why nothing was written
    std::vector<std::string> notes;  // what the instrument leaves out or changes, one line each
};

// The stream buffer of imported instruments, in frames (0.34 s at 48 kHz), instead of a
// new engine's second. A buffer of 4,096 frames played 256 held voices without an
// underrun from the page cache, but from a cold cache, with the disk held to 150 reads a
// second, thousands of halves were reached before their fill, and 16 instruments of 64
// voices each in one process missed tens of thousands even at 10,000 reads a second. With
// 16,384 frames both played without one (bench/disk.sh), for four times the preload
// memory of 4,096: 64 KiB a stereo 16-bit zone. Libraries on slower disks can ask for
// more in their instrument file.
constexpr int32_t importedStreamBufferFrames = 16384;

// A new engine's settings and layout with the options applied, and no groups; the stream
// buffer is importedStreamBufferFrames.
NInstrumentDocument emptyInstrumentDocument (const InstrumentOptions& options);

// The folder beside the instrument file outPath that holds the samples an import writes:
// "<name> Samples", <name> being outPath without its extension.
std::string sampleFolderName (const std::filesystem::path& outPath);

// Writes document as the instrument file outPath through files and puts every file of the
// import in place, setting result's written or its error (naming the file and the system's
// reason). An instrument without a zone is refused: "no <unit> could be imported".
void finishImport (const NInstrumentDocument& document, const std::filesystem::path& outPath, StagedFiles& files,
                   const std::string& unit, ImportResult& result);

// A name made safe as part of a file name.
std::string fileNamePart (const std::string& name);

// Counts what an import leaves out (or changes), by kind, and tells each kind once with its count.
class LeftOutTally
{
public:
    void add (const std::string& what, int count = 1) { counts[what] += count; }
    // "<heading>: <what> (<count> <unit>s)", one line per kind, in the order of the kinds.
    void addNotes (std::vector<std::string>& notes, const std::string& unit, const std::string& heading = "not imported") const;

private:
    std::map<std::string, int> counts;
};
} // namespace importer
