// nsp-tool: command-line look at instrument files, without the plug-in.
//   nsp-tool info FILE.nse   prints the instrument and the samples that cannot be found

#include "InstrumentReport.h"

#include "engine/NInstrument.h"
#include "engine/NSEDelegate.h"
#include "instrument/NInstrumentFileFormat.h"
#include "instrument/NInstrumentFileInput.h"
#include "platform/NFile.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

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
    // Samples are found relative to the instrument's folder, so the path needs one.
    std::error_code error;
    const std::string path = std::filesystem::absolute (given, error).string();

    std::optional<NInstrumentFileHead> head;
    {
        const NFile file = openFileUtf8 (path);
        if (file == nullptr)
            return fail ("cannot open " + given);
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
    if (! instrument.readInstrumentFile (path, &zones))
        return fail (given + " is damaged");
    printInstrumentReport (std::cout, instrument, head->version, head->samplesEmbedded, zones.reports);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 3 && std::string (argv[1]) == "info")
        return info (argv[2]);
    std::cerr << "usage: nsp-tool info FILE.nse\n";
    return 2;
}
