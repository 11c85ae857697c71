#pragma once

#include "instrument/NInstrumentDocument.h"

#include <string>

// [any; allocates, reads disk] Reads the sounds and writes the instrument file at path
// (replacing any file there), in the form the instrument file reader reads back: every
// record byte for byte, every text zero-terminated. With embedded samples, the data of each
// distinct sample reference is stored once, at the first zone naming it, in the sample
// format the settings' requestedSixteenBitSamples asks for. False, and no file left, when a
// text is longer than its limit or holds a zero byte, the image is too large, a sound cannot
// be read, or the file cannot be written.
bool writeInstrumentFile (const std::string& path, const NInstrumentDocument& document);
