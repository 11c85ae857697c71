#include "processor/CLoadFailureReason.h"

#include "instrument/NInstrumentInfo.h"
#include "platform/NFile.h"

std::string loadFailureReason (const std::string& path)
{
    NOpenFailure failure;
    if (openFileUtf8 (path, failure) == nullptr)
        return failure.isMissing() ? "no such file" : "cannot be read: " + failure.reason();

    // A text the header reader never writes: left as it is, the header did not read.
    const std::string unread = "\x01";
    std::string name = unread;
    readInstrumentInfo (path, name, false);
    return name == unread ? "not an instrument file" : "damaged";
}
