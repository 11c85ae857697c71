// Session state blocks come from session files a host hands back: whatever their bytes,
// the reader reads none beyond them, and what it takes from a block writes back to a block
// that reads the same.
#include "instrument/NSessionState.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto block = splitSessionState (data, size);
    if (! block)
        return 0;
    const auto records = parseSessionRecords (block->records.data(), block->records.size());
    if (! records)
        return 0;

    NInstrumentSettings applied {};
    applySessionSettings (applied, records->settings);

    std::vector<uint8_t> rewritten;
    appendSessionPath (rewritten, block->path);
    appendSessionRecords (rewritten, records->settings, records->currentGroup, records->groups);
    const auto& failure = records->loadFailure;
    if (failure)
        appendSessionLoadFailure (rewritten, *failure);
    const auto again = splitSessionState (rewritten.data(), rewritten.size());
    const auto reread = again ? parseSessionRecords (again->records.data(), again->records.size()) : std::nullopt;
    if (! reread || again->path != block->path || ! reread->groupsComplete || reread->groups.size() != records->groups.size()
        || std::memcmp (&reread->settings, &records->settings, sizeof (NInstrumentSettings)) != 0
        || (records->groupsComplete && reread->currentGroup != records->currentGroup)
        || reread->loadFailure.has_value() != failure.has_value()
        || (failure && (reread->loadFailure->path != failure->path || reread->loadFailure->reason != failure->reason)))
        __builtin_trap();
    return 0;
}
