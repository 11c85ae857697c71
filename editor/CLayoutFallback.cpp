#include "editor/CLayoutFallback.h"

#include "editor/CLayoutReader.h"

namespace
{
// The instrument's name (a click opens the instrument menu, as on every panel) and the
// menu's button, in white and snow on the dark strip.
constexpr const char* fallbackText = R"(<?xml version="1.0" encoding="UTF-8"?>
<player width="600" height="250">
  <label x="12" y="10" width="330" height="24" 5="33" 7="15" 2="1" 16777957="ffffffff"/>
  <button x="350" y="10" width="112" height="24" 2="1" 8="Instruments..."/>
</player>)";

// The text above always reads; a report would mean it was broken by an edit.
class UnexpectedErrors final : public CLayoutErrorReporter
{
public:
    void showLayoutError (const juce::String&, const juce::String&) override { jassertfalse; }
};
} // namespace

CPlayerLayout CLayoutFallback::layout()
{
    UnexpectedErrors reporter;
    return CLayoutReader::read (fallbackText, reporter).value_or (CPlayerLayout {});
}
