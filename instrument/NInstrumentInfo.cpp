#include "instrument/NInstrumentInfo.h"

#include "instrument/NInstrumentFileInput.h"
#include "instrument/NInstrumentSettings.h"
#include "platform/NFile.h"

uint32_t readInstrumentInfo (const std::string& path, std::string& text, bool wantVendor)
{
    const NFile file = openFileUtf8 (path);
    if (file == nullptr)
        return 0;

    NInstrumentFileInput input (file.get());
    const auto head = input.readHead();
    if (! head)
        return 0;
    text = wantVendor ? head->vendor : head->name;

    NInstrumentSettings settings {};
    input.readRecord (settings);
    return settings.instrumentColour;
}
