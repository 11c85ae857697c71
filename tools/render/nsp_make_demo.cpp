// nsp-make-demo OUTDIR: writes the demo instrument, its samples and its song into OUTDIR.
#include "tools/render/NDemoMaker.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: nsp-make-demo OUTDIR\n";
        return 2;
    }
    std::string error;
    if (! writeDemo (argv[1], error))
    {
        std::cerr << "nsp-make-demo: " << error << "\n";
        return 1;
    }
    std::cout << "Wrote " << argv[1] << "/" << demoInstrumentName << " and " << argv[1] << "/" << demoSongName << "\n";
    return 0;
}
