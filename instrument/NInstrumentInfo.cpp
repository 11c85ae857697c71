#include "instrument/NInstrumentInfo.h"

#include "instrument/NInstrumentFileInput.h"
#include "instrument/NInstrumentSettings.h"
#include "platform/NFile.h"

std::optional<NInstrumentInfo> readInstrumentInfo (const std::string& path)
{
    const NFile file = openFileUtf8 (path);
    if (file == nullptr)
        return std::nullopt;

    NInstrumentFileInput input (file.get());
    const auto head = input.readHead();
    if (! head)
        return std::nullopt;

    NInstrumentSettings settings {};
    input.readRecord (settings);
    return NInstrumentInfo { .name = head->name, .vendor = head->vendor, .colour = settings.instrumentColour };
}
