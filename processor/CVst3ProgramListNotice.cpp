#include "processor/CVst3ProgramListNotice.h"

#include <pluginterfaces/vst/ivstunits.h>

namespace
{
// JUCE's VST3 wrapper gives its one program list the ID of its program parameter, 'prst'.
constexpr Steinberg::Vst::ProgramListID frameworkProgramListId = 0x70727374;
} // namespace

void notifyVst3ProgramListChanged (Steinberg::FUnknown* handler)
{
    if (handler == nullptr)
        return;
    // The interface's ID is written out here: its static member is defined only in the VST3
    // wrapper, and this code is linked into every format.
    const Steinberg::TUID unitHandlerId = INLINE_UID (0x4B5147F8, 0x4654486B, 0x8DAB30BA, 0x163A3C56);
    void* unitHandler = nullptr;
    if (handler->queryInterface (unitHandlerId, &unitHandler) != Steinberg::kResultOk || unitHandler == nullptr)
        return;
    auto* units = static_cast<Steinberg::Vst::IUnitHandler*> (unitHandler);
    units->notifyProgramListChange (frameworkProgramListId, Steinberg::Vst::kAllProgramInvalid);
    units->release();
}
