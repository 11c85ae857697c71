#include "processor/CLoadFailureReason.h"

#include "instrument/NInstrumentInfo.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

std::string loadFailureReason (const std::string& path)
{
    std::error_code missing;
    if (! std::filesystem::exists (path, missing))
        return "no such file";
    if (::access (path.c_str(), R_OK) != 0)
        return "cannot be read: " + std::generic_category().message (errno);

    // A text the header reader never writes: left as it is, the header did not read.
    const std::string unread = "\x01";
    std::string name = unread;
    readInstrumentInfo (path, name, false);
    return name == unread ? "not an instrument file" : "damaged";
}
