#pragma once

#include "editor/CLayoutErrorReporter.h"
#include "editor/CPlayerLayout.h"

#include <optional>
#include <string_view>

// Reads a player layout text: the root "player" with its size and web address, the
// pictures of its "images" elements and one description per control element, in
// document order. Element names are matched ignoring case, attribute names exactly.
class CLayoutReader
{
public:
    static constexpr const char* formatErrorTitle = "Layout XML Format Error";
    static constexpr const char* noPlayerTitle = "Nelvaro Sampler Player";
    static constexpr const char* noPlayerMessage = "No Player Node found";

    // Message thread when a reporter shows message boxes, else any thread; allocates.
    // Nothing when the text cannot be parsed, is refused by the layout limits, or its
    // root is not "player"; each of these is reported once through reporter.
    static std::optional<CPlayerLayout> read (const juce::String& text, CLayoutErrorReporter& reporter);

    // The same for a layout as the engine holds it: UTF-8 bytes (other bytes are taken
    // as Latin-1 characters).
    static std::optional<CPlayerLayout> readBytes (std::string_view bytes, CLayoutErrorReporter& reporter);
};
