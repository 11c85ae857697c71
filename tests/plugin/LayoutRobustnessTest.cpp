// Hostile and damaged layout texts: each is read or refused quickly, never crashes, and
// what is read stays within the layout limits.
#include "LayoutTestSupport.h"

#include "editor/CLayoutLimits.h"
#include "editor/CLayoutReader.h"
#include "instrument/NDefaultLayout.h"

#include <gtest/gtest.h>

using layoutTest::RecordingReporter;

namespace
{
juce::String repeated (const juce::String& text, int times)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < times; ++i)
        out << text;
    return out.toString();
}

// Reads a text and checks what came out against the limits; the outcome, for the caller.
std::optional<CPlayerLayout> readWithinLimits (const std::string& bytes)
{
    RecordingReporter reporter;
    auto layout = CLayoutReader::readBytes (bytes, reporter);
    EXPECT_EQ (reporter.reports.size(), layout ? 0u : 1u);
    if (! layout)
        return layout;

    const int extent = layoutLimits::maximumPanelExtent;
    EXPECT_GE (layout->width, 1);
    EXPECT_LE (layout->width, extent);
    EXPECT_GE (layout->height, 1);
    EXPECT_LE (layout->height, extent);
    EXPECT_LE (layout->controls.size(), static_cast<size_t> (layoutLimits::maximumControls));
    EXPECT_LE (layout->pictures.size(), layoutLimits::maximumPictures);
    long long pixels = 0;
    for (const auto& picture : layout->pictures)
        pixels += static_cast<long long> (picture.getWidth()) * picture.getHeight();
    EXPECT_LE (pixels, layoutLimits::maximumLayoutPixels);
    for (const auto& control : layout->controls)
    {
        const auto& b = control.bounds;
        EXPECT_TRUE (b.getX() >= -extent && b.getX() <= extent && b.getY() >= -extent && b.getY() <= extent);
        EXPECT_TRUE (b.getWidth() >= 0 && b.getWidth() <= extent && b.getHeight() >= 0 && b.getHeight() <= extent);
        EXPECT_TRUE (std::isfinite (static_cast<double> (control.properties["7"])));
    }
    return layout;
}

std::string bytesOf (const juce::String& text)
{
    return text.toStdString();
}
}

TEST (LayoutRobustness, HostileTextsAreReadOrRefusedQuickly)
{
    const auto deepPng = layoutTest::pngBytes (layoutTest::filledPicture (4, 4, juce::Colours::red));
    auto hugePng = deepPng;
    hugePng[19] = 0x7F;   // width field's low byte: a damaged checksum, the picture is skipped

    const struct
    {
        const char* name;
        std::string text;
        bool read;
    } cases[] {
        { "deep nesting", bytesOf ("<player>" + repeated ("<a>", 200000)), false },
        { "deep self-closing siblings", bytesOf ("<player>" + repeated ("<label/>", 100000) + "</player>"), true },
        { "markup hidden in a reference", bytesOf ("<player>&" + repeated ("<a>", 100000) + ";</player>"), false },
        { "references growing an attribute", bytesOf ("<player><label 8='" + repeated ("&amp;", 1000000) + "'/></player>"), false },
        { "a few references", bytesOf ("<player><label 8='" + repeated ("&amp;", 200) + "'/></player>"), true },
        { "long attribute", bytesOf ("<player><label 8='" + repeated ("x", 2 << 20) + "'/></player>"), false },
        { "entity expansion", "<!DOCTYPE p [<!ENTITY a 'aaaa'><!ENTITY b '&a;&a;&a;&a;'>]><player 8='&b;'/>", false },
        { "unknown and numeric references", "<player><label 8='&a;&#99999999999;&#xFFFFFFFF;&#0;&#x110000;'/>&zz;&#55296;</player>", true },
        { "picture claiming gigabytes", "<player><images><1>2147483647.AAAA</1></images><meter 1='1'/></player>", true },
        { "picture with a damaged header", bytesOf ("<player><images>" + layoutTest::pictureElement (1, hugePng) + "</images><meter 1='1'/></player>"), true },
        { "many pictures", bytesOf ("<player><images>" + repeated (layoutTest::pictureElement (1, deepPng), 5000) + "</images><meter 1='1'/></player>"), true },
        { "absurd numbers", "<player width='-2147483648' height='2147483648'><knob x='-2147483648' y='2147483647' width='-1' height='9e99' 7='nan' 9='99999999999999999999999999999999999'/></player>", true },
        { "unterminated comment", "<player><!-- <label/>", false },
        // The parser would loop for ever here: it skips the instruction looking for markup,
        // finds text, and goes back to read the text from before the instruction.
        { "instruction before text inside an element", "<player><?x?>text</player>", false },
        { "instructions before the root", "<?xml version='1.0'?><?x?><player/>", true },
        { "unterminated section", "<player><![CDATA[ <label/>", false },
        { "unterminated quote", "<player><label 8='abc/></player>", false },
        { "bytes that are not UTF-8", "<player><label 8='\xff\xfe\x80'/>\xc3</player>", true },
        { "a zero byte", std::string ("<player><label/>\0<label/></player>", 34), false },
        { "nothing", "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto layout = readWithinLimits (c.text);
        EXPECT_EQ (layout.has_value(), c.read);
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 5000.0);
    }
}

TEST (LayoutRobustness, RandomlyDamagedLayoutsNeverCrash)
{
    // Seeds: the default layout, and one with pictures and every kind of control.
    const std::string seeds[] {
        std::string (defaultLayoutXml),
        bytesOf ("<?xml version='1.0'?><player width='300' height='200' website='https://example.org'><images>"
                 + layoutTest::pictureElement (1, 64, 16, juce::Colours::red)
                 + layoutTest::pictureElement (2, layoutTest::jpegBytes (layoutTest::filledPicture (8, 8, juce::Colours::blue)))
                 + "</images><knob 1='1' 2='101' 9='5'/><fader 1='2' 2='100'/><meter 1='2' 3='1'/>"
                   "<keyboard 4='36,95' 2='3' 3='y'/><combo 2='102' 16780644='00000000'/>"
                   "<button 2='10' 10='0' 8='A &amp; B'/><label 5='36' 6='Serif' 7='14.5' 8='x'/></player>"),
    };
    const char* const fragments[] { "<", ">", "/>", "</", "'", "\"", "=", "&", ";", "&amp;", "<!--", "-->",
                                    "<![CDATA[", "]]>", "<?", "?>", "<images>", "</images>", "<knob 1='1'>", ".", "-1" };

    juce::Random random (20240607);
    for (int round = 0; round < 3000; ++round)
    {
        std::string text = seeds[static_cast<size_t> (round % 2)];
        const int edits = 1 + random.nextInt (6);
        for (int e = 0; e < edits && ! text.empty(); ++e)
        {
            const auto at = static_cast<size_t> (random.nextInt (static_cast<int> (text.size())));
            switch (random.nextInt (5))
            {
                case 0: text[at] = static_cast<char> (random.nextInt (256)); break;
                case 1: text.erase (at, static_cast<size_t> (1 + random.nextInt (16))); break;
                case 2: text.insert (at, fragments[random.nextInt (static_cast<int> (std::size (fragments)))]); break;
                case 3: text.insert (at, text.substr (at, static_cast<size_t> (random.nextInt (64)))); break;
                default: text.resize (at); break;
            }
        }
        SCOPED_TRACE (round);
        readWithinLimits (text);
        if (HasFailure())
            break;
    }
}
