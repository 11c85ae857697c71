#include "processor/CLoadFailureReason.h"

#include "instrument/NInstrumentInfo.h"
#include "platform/NFile.h"

std::string loadFailureReason (const std::string& path)
{
    NOpenFailure failure;
    if (openFileUtf8 (path, failure) == nullptr)
        return failure.isMissing() ? "no such file" : "cannot be read: " + failure.reason();

    return readInstrumentInfo (path) ? "damaged" : "not an instrument file";
}
