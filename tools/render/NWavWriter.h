#pragma once

// The renderer's sources name the WAV writer the tools share by this path.
#include "tools/common/NWavWriter.h"
