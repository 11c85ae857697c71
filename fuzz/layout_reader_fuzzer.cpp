// Feeds arbitrary bytes to the player layout reader, without opening any window. The
// first byte chooses what the rest is: a layout text, a picture file, or a picture file
// carried in a layout in base 64. Whatever is read must keep within the layout limits;
// any broken limit aborts.

#include "editor/CLayoutLimits.h"
#include "editor/CLayoutReader.h"
#include "editor/CPictureDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace
{
void require (bool condition)
{
    if (! condition)
        std::abort();
}

class SilentReporter final : public CLayoutErrorReporter
{
public:
    void showLayoutError (const juce::String&, const juce::String&) override { ++reports; }
    int reports = 0;
};

void checkLimits (const CPlayerLayout& layout)
{
    const int extent = layoutLimits::maximumPanelExtent;
    require (layout.width >= 1 && layout.width <= extent && layout.height >= 1 && layout.height <= extent);
    require (layout.controls.size() <= static_cast<size_t> (layoutLimits::maximumControls));
    require (layout.pictures.size() <= layoutLimits::maximumPictures);

    long long pixels = 0;
    for (const auto& picture : layout.pictures)
    {
        require (picture.isValid());
        pixels += static_cast<long long> (picture.getWidth()) * picture.getHeight();
    }
    require (pixels <= layoutLimits::maximumLayoutPixels);

    for (const auto& control : layout.controls)
    {
        const auto& b = control.bounds;
        require (b.getX() >= -extent && b.getX() <= extent && b.getY() >= -extent && b.getY() <= extent);
        require (b.getWidth() >= 0 && b.getWidth() <= extent && b.getHeight() >= 0 && b.getHeight() <= extent);
        const double fontHeight = control.properties["7"];
        require (fontHeight >= 0.1 && fontHeight <= 10000.0);
    }
}

// A layout is either read, or refused with exactly one report.
void checkOutcome (const std::optional<CPlayerLayout>& layout, const SilentReporter& reporter)
{
    require (reporter.reports == (layout ? 0 : 1));
    if (layout)
        checkLimits (*layout);
}
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0] % 3;
    ++data;
    --size;

    SilentReporter reporter;
    if (mode == 0)
    {
        const std::string_view text (reinterpret_cast<const char*> (data), size);
        checkOutcome (CLayoutReader::readBytes (text, reporter), reporter);
    }
    else if (mode == 1)
    {
        const auto picture = CPictureDecoder::decode (data, size, layoutLimits::maximumLayoutPixels);
        require (! picture.isValid() || CPictureDecoder::fits (picture.getWidth(), picture.getHeight(), layoutLimits::maximumLayoutPixels));
    }
    else
    {
        const juce::MemoryBlock bytes (data, size);
        const auto text = "<player><images><7>" + bytes.toBase64Encoding() + "</7></images>"
                          "<knob 1='7'/><fader 1='7'/><meter 1='7' 3='1'/><button 1='7'/></player>";
        checkOutcome (CLayoutReader::read (text, reporter), reporter);
    }
    return 0;
}
