// Writes the seed corpus of the layout reader fuzzer into the folder given as argument:
// the default layout, a layout with pictures and every kind of control, and PNG and JPEG
// pictures, each behind the byte that tells the fuzzer what follows.

#include "instrument/NDefaultLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
enum Mode : char { layoutText = 0, pictureFile = 1, layoutPicture = 2 };

juce::Image sample (int width, int height, bool withAlpha)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour (static_cast<juce::uint8> (x * 40), static_cast<juce::uint8> (y * 40), 90,
                                                  static_cast<juce::uint8> (withAlpha ? x * 30 : 255)));
    return image;
}

juce::MemoryBlock encoded (juce::ImageFileFormat& format, const juce::Image& image)
{
    juce::MemoryOutputStream out;
    format.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

std::string withMode (Mode mode, const void* data, size_t size)
{
    std::string seed (1, mode);
    seed.append (static_cast<const char*> (data), size);
    return seed;
}
}

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories (folder);

    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    const auto pngPicture = encoded (png, sample (6, 4, true));
    const auto jpegPicture = encoded (jpeg, sample (8, 8, false));
    const auto filmStrip = encoded (png, sample (12, 3, false));

    const juce::String fullLayout = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<player width=\"320\" height=\"200\" website=\"https://example.org\">"
        "<images><1>" + filmStrip.toBase64Encoding() + "</1><2>" + jpegPicture.toBase64Encoding() + "</2></images>"
        "<!-- every control -->"
        "<knob x=\"1\" y=\"2\" width=\"3\" height=\"3\" 1=\"1\" 2=\"101\" 9=\"5\" 16782198=\"66dfc4c4\"/>"
        "<fader 1=\"2\" 2=\"100\" 9=\"-1\"/><meter 1=\"2\" 2=\"33\" 3=\"1\"/><meter 1=\"9\"/>"
        "<keyboard 4=\"36,95\" 2=\"3\" 3=\"y\" 16797796=\"ffffffff\"/>"
        "<combo 2=\"102\" 16780644=\"00000000\" 16780132=\"ff102030\"/>"
        "<button 2=\"10\" 10=\"0\" 3=\"t\" 8=\"A &amp; B &#65;\"/><button 2=\"-5\" 1=\"1\"/>"
        "<label 5=\"36\" 6=\"Serif\" 7=\"14.5\" 8=\"x\" 2=\"3\"/><LABEL><![CDATA[text]]></LABEL></player>";
    const auto fullText = fullLayout.toStdString();

    const std::vector<std::string> seeds {
        withMode (layoutText, defaultLayoutXml.data(), defaultLayoutXml.size()),
        withMode (layoutText, fullText.data(), fullText.size()),
        withMode (pictureFile, pngPicture.getData(), pngPicture.getSize()),
        withMode (pictureFile, jpegPicture.getData(), jpegPicture.getSize()),
        withMode (layoutPicture, filmStrip.getData(), filmStrip.getSize()),
        withMode (layoutPicture, jpegPicture.getData(), jpegPicture.getSize()),
    };

    int index = 0;
    for (const auto& seed : seeds)
    {
        std::ofstream file (folder / ("seed-" + std::to_string (index++)), std::ios::binary);
        file.write (seed.data(), static_cast<std::streamsize> (seed.size()));
        if (! file)
            return 1;
    }
    return 0;
}
