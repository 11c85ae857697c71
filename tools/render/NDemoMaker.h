#pragma once

#include <string>

// The demo the README's main command renders, made from nothing: a few tones synthesised as
// WAV files, an instrument that maps them over the keyboard in two velocity layers, with a
// player panel of its own, and a short song for it.
//
// Main thread; blocks on I/O, allocates. Writes into folder (created when missing)
// samples/*.wav, Demo.nse and demo.mid. False, with the reason in error, when a file cannot
// be written.
bool writeDemo (const std::string& folder, std::string& error);

inline constexpr const char* demoInstrumentName = "Demo.nse";
inline constexpr const char* demoSongName = "demo.mid";
