#pragma once

#include "tools/render/NRenderCommandLine.h"
#include "tools/render/NRenderLoop.h"

#include <memory>
#include <string>

// The plug-in bundle loaded as a VST3 host loads it, playing the instrument of the command:
// the instrument is named in a session state block and loaded before any MIDI is sent.
// Main thread, which becomes JUCE's message thread. None, with the reason in error, when
// the bundle cannot be loaded, the plug-in refuses the instrument (as soon as it says so,
// with its reason) or does not load it in time, or this program was built without the
// plug-in.
std::unique_ptr<NRenderTarget> openPluginTarget (const NRenderCommand& command, std::string& error);
