#pragma once

namespace Steinberg
{
class FUnknown;
}

// [message] Tells a VST3 host, through the component handler it gave the plug-in, that the
// plug-in's program list changed, so that the host reads its names again. Nothing when
// handler is null (no VST3 host) or is no unit handler.
void notifyVst3ProgramListChanged (Steinberg::FUnknown* handler);
