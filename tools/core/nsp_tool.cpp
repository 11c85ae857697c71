// nsp-tool: command-line look at instrument files, without the plug-in.
//   nsp-tool info FILE.nse   prints the instrument and the samples that cannot be found
//   nsp-tool import-sf2 FONT.sf2 [--preset BANK:PROGRAM] [--voices N] [--memory] OUT.nse
//                            writes one preset of a sound font as an instrument with WAV samples
//   nsp-tool import-sfz LIBRARY.sfz [--voices N] [--memory] OUT.nse
//                            writes an SFZ library as an instrument, its samples converted where needed
//   nsp-tool --help          prints the usage and what each command and option does (-h too)

#include "InstrumentReport.h"
#include "NSfzImport.h"
#include "NSoundFontImport.h"

#include "engine/NInstrument.h"
#include "engine/NSEDelegate.h"
#include "instrument/NInstrumentFileFormat.h"
#include "instrument/NInstrumentFileInput.h"
#include "instrument/NInstrumentSettings.h"
#include "instrument/NSamplePath.h"
#include "platform/NFile.h"
#include "tools/common/NCommandLine.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Lets every read run; no one is there to locate a missing sample.
class ToolDelegate final : public NSEDelegate
{
public:
    bool progress (float, const std::string&, const std::string&) override { return true; }
    void groupsChanged() override {}
    std::string sampleFileMissing (const std::string&) override { return {}; }
    void valuesChanged() override {}
};

int fail (const std::string& reason)
{
    std::cerr << "nsp-tool: " << reason << "\n";
    return 1;
}

int info (const std::string& given)
{
    // The instrument as the engine's read takes it: absolute, from the current folder.
    const std::string path = absoluteInstrumentPath (given);

    std::optional<NInstrumentFileHead> head;
    {
        NOpenFailure failure;
        const NFile file = openFileUtf8 (path, failure);
        if (file == nullptr)
            return fail ("cannot open " + given + ": " + failure.reason());
        head = NInstrumentFileInput (file.get()).readHead();
    }
    if (! head)
        return fail (given + " is not an instrument file");
    if (head->version < nse::oldestVersion)
        return fail (given + " has version " + std::to_string (head->version) + ", older than "
                     + std::to_string (nse::oldestVersion));

    NInstrument instrument;
    ToolDelegate delegate;
    instrument.setDelegate (&delegate);
    ZoneReportCollector zones;
    // What is printed comes from the samples' headers: their frames are never read.
    if (! instrument.readInstrumentFile (path, &zones, NSampleReading::headersOnly))
        return fail (given + " is damaged");
    printInstrumentReport (std::cout, instrument, head->version, head->samplesEmbedded, zones.reports);
    return 0;
}
constexpr const char* usage =
    "usage: nsp-tool info FILE.nse\n"
    "       nsp-tool import-sf2 FONT.sf2 [--preset BANK:PROGRAM] [--voices N] [--memory] OUT.nse\n"
    "       nsp-tool import-sfz LIBRARY.sfz [--voices N] [--memory] OUT.nse\n"
    "       nsp-tool --help | -h\n";

// The usage, and what each command and option does; asked for with --help.
const std::string help = std::string() +
    "info: the instrument's name, vendor, groups and zones, and which samples are missing\n"
    "import-sf2: one preset of a SoundFont 2 or 3 font as OUT.nse, its samples as WAV files in\n"
    "            \"OUT Samples\" beside it; what is left out is listed\n"
    "import-sfz: an SFZ library as OUT.nse; FLAC, Ogg Vorbis, AIFF and float or extensible WAV\n"
    "            samples converted to WAV in \"OUT Samples\"; what is left out or plays\n"
    "            differently is listed\n"
    "--preset BANK:PROGRAM: the preset to import, such as 0:0 (default: the lowest bank and program)\n"
    "--voices N: the instrument's voices, 1 to " + std::to_string (maximumVoiceCount) + " (default: the engine's)\n"
    "--memory: samples held in memory instead of streamed from disk\n";

// A whole number from 0 to limit, the full text of it; none otherwise.
std::optional<int> wholeNumber (const std::string& text, int limit)
{
    if (text.empty() || text.size() > 6 || text.find_first_not_of ("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::stoi (text);
    return value <= limit ? std::optional (value) : std::nullopt;
}

// The options each command knows; what else starts with "-" is refused before any is read.
const NKnownOptions sf2Options { .flags = { "--memory" }, .valued = { "--voices", "--preset" } };
const NKnownOptions sfzOptions { .flags = { "--memory" }, .valued = { "--voices" } };
const NKnownOptions noOptions {};

// Sets the instrument's voices from --voices' value; what is wrong with it, if anything.
// More than the engine builds is refused rather than written for the engine to cut down.
std::optional<std::string> takeVoiceCount (const std::string& value, importer::InstrumentOptions& options)
{
    options.voiceCount = wholeNumber (value, maximumVoiceCount);
    if (! options.voiceCount || *options.voiceCount == 0)
        return "--voices wants a number from 1 to " + std::to_string (maximumVoiceCount) + " (the most voices the engine plays), not "
             + value;
    return std::nullopt;
}

// Splits an importer's arguments, whose options are known ones (see above), into paths and
// options: --voices N and --memory, which every importer knows, and the valued ones extra
// takes (given the option and its value, it returns what is wrong, if anything). None when
// all is well, else the reason.
template <typename Extra>
std::optional<std::string> importArguments (const std::vector<std::string>& args, importer::InstrumentOptions& options,
                                            std::vector<std::string>& paths, Extra extra)
{
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& argument = args[i];
        if (argument == "--memory")
            options.streaming = false;
        else if (! argument.starts_with ("-"))
            paths.push_back (argument);
        else if (i + 1 == args.size())
            return argument + " needs a value";
        else
        {
            const std::string& value = args[++i];
            if (auto wrong = argument == "--voices" ? takeVoiceCount (value, options) : extra (argument, value))
                return wrong;
        }
    }
    return std::nullopt;
}

int reportImport (const std::string& source, const importer::ImportResult& result)
{
    for (const auto& note : result.notes)
        std::cout << note << "\n";
    if (! result.written)
        return fail (source + ": " + result.error);
    return 0;
}

int importSf2 (const std::vector<std::string>& args)
{
    sf2::ImportOptions options;
    std::vector<std::string> paths;
    const auto preset = [&options] (const std::string&, const std::string& value) -> std::optional<std::string> {
        const size_t colon = value.find (':');
        const auto bank = wholeNumber (value.substr (0, colon), 16383);
        const auto program = colon == std::string::npos ? std::nullopt : wholeNumber (value.substr (colon + 1), 127);
        if (! bank || ! program)
            return "--preset wants BANK:PROGRAM, such as 0:0, not " + value;
        options.preset = std::pair (*bank, *program);
        return std::nullopt;
    };
    if (const auto error = importArguments (args, options, paths, preset))
        return fail (*error);
    if (paths.size() != 2)
        return fail (std::string ("import-sf2 wants a font and an instrument file\n") + usage);
    return reportImport (paths[0], sf2::importSoundFont (paths[0], paths[1], options));
}

int importSfz (const std::vector<std::string>& args)
{
    sfz::ImportOptions options;
    std::vector<std::string> paths;
    const auto noExtra = [] (const std::string&, const std::string&) { return std::optional<std::string>(); };
    if (const auto error = importArguments (args, options, paths, noExtra))
        return fail (*error);
    if (paths.size() != 2)
        return fail (std::string ("import-sfz wants an SFZ file and an instrument file\n") + usage);
    return reportImport (paths[0], sfz::importSfz (paths[0], paths[1], options));
}
} // namespace

int main (int argc, char** argv)
{
    const std::vector<std::string> args (argv + 1, argv + argc);
    const std::string command = args.empty() ? std::string() : args[0];
    const NKnownOptions& known = command == "import-sf2" ? sf2Options : command == "import-sfz" ? sfzOptions : noOptions;
    if (const auto status = answerHelpOrUnknownOption ({ "nsp-tool", usage, help }, known, args, std::cout, std::cerr))
        return *status;
    if (args.size() == 2 && command == "info")
        return info (args[1]);
    if (command == "import-sf2")
        return importSf2 ({ args.begin() + 1, args.end() });
    if (command == "import-sfz")
        return importSfz ({ args.begin() + 1, args.end() });
    if (! args.empty() && command != "info")
        std::cerr << "nsp-tool: unknown command " << command << "\n";
    std::cerr << usage;
    return 2;
}
