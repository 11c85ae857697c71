// nsp-make-demo OUTDIR: writes the demo instrument, its samples and its song into OUTDIR.
#include "tools/common/NCommandLine.h"
#include "tools/render/NDemoMaker.h"

#include <iostream>

namespace
{
constexpr const char* usage = "usage: nsp-make-demo OUTDIR\n"
                              "       nsp-make-demo --help | -h\n";
constexpr const char* details = "Writes a demo instrument of synthesised tones, its samples and a short song for it into\n"
                                "OUTDIR, which is made when missing.\n";
} // namespace

int main (int argc, char** argv)
{
    const std::vector<std::string> arguments (argv + 1, argv + argc);
    if (const auto status = answerHelpOrUnknownOption ({ "nsp-make-demo", usage, details }, {}, arguments, std::cout, std::cerr))
        return *status;
    if (arguments.size() != 1)
    {
        std::cerr << usage;
        return 2;
    }
    std::string error;
    if (! writeDemo (arguments[0], error))
    {
        std::cerr << "nsp-make-demo: " << error << "\n";
        return 1;
    }
    std::cout << "Wrote " << arguments[0] << "/" << demoInstrumentName << " and " << arguments[0] << "/" << demoSongName << "\n";
    return 0;
}
