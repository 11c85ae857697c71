// Reading player layouts: root, controls with their properties and colours, pictures,
// limits and the reported errors.
#include "LayoutTestSupport.h"

#include "editor/CLayoutLimits.h"
#include "editor/CLayoutPicture.h"
#include "editor/CLayoutReader.h"
#include "editor/CLayoutValues.h"
#include "instrument/NDefaultLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <zlib.h>

using layoutTest::RecordingReporter;

namespace
{
// A property as "type value", so that an int 1 and a text "1" differ.
std::string describe (const juce::var& value)
{
    if (value.isBool())
        return std::string ("bool ") + (static_cast<bool> (value) ? "true" : "false");
    if (value.isInt())
        return "int " + value.toString().toStdString();
    if (value.isDouble())
        return "double " + value.toString().toStdString();
    return "text " + value.toString().toStdString();
}

using Properties = std::vector<std::pair<std::string, std::string>>;

Properties propertiesOf (const CLayoutControl& control)
{
    Properties result;
    for (const auto& entry : control.properties)
        result.emplace_back (entry.name.toString().toStdString(), describe (entry.value));
    return result;
}

CPlayerLayout readOrFail (const juce::String& text)
{
    RecordingReporter reporter;
    auto layout = CLayoutReader::read (text, reporter);
    EXPECT_TRUE (reporter.reports.empty()) << reporter.reports.front().second;
    return layout.value_or (CPlayerLayout {});
}

// One control element inside a player root, read.
CLayoutControl readOne (const juce::String& element)
{
    const auto layout = readOrFail ("<player>" + element + "</player>");
    EXPECT_EQ (layout.controls.size(), 1u) << element;
    return layout.controls.empty() ? CLayoutControl {} : layout.controls.front();
}

// A black greyscale PNG written directly: large pictures without drawing or encoding them.
juce::MemoryBlock blackPng (int width, int height)
{
    juce::MemoryOutputStream file;
    const auto chunk = [&file] (const char* type, const void* data, size_t size)
    {
        file.writeIntBigEndian (static_cast<int> (size));
        juce::MemoryBlock typed (type, 4);
        typed.append (data, size);
        file.write (typed.getData(), typed.getSize());
        file.writeIntBigEndian (static_cast<int> (crc32 (0, static_cast<const Bytef*> (typed.getData()), static_cast<uInt> (typed.getSize()))));
    };

    file.write ("\x89PNG\r\n\x1a\n", 8);
    juce::MemoryOutputStream header;
    header.writeIntBigEndian (width);
    header.writeIntBigEndian (height);
    header.write ("\x08\x00\x00\x00\x00", 5);   // 8 bits, grey, no interlace
    chunk ("IHDR", header.getData(), header.getDataSize());

    const std::vector<Bytef> rows (static_cast<size_t> (width + 1) * static_cast<size_t> (height), 0);
    std::vector<Bytef> packed (compressBound (static_cast<uLong> (rows.size())));
    uLongf packedSize = static_cast<uLongf> (packed.size());
    compress (packed.data(), &packedSize, rows.data(), static_cast<uLong> (rows.size()));
    chunk ("IDAT", packed.data(), packedSize);
    chunk ("IEND", nullptr, 0);
    return file.getMemoryBlock();
}

struct ExpectedControl
{
    CLayoutControlKind kind;
    juce::Rectangle<int> bounds;
    Properties properties;
    std::vector<std::pair<int, juce::uint32>> colours;
};

const std::vector<std::pair<int, juce::uint32>> knobColours {
    { juce::Slider::rotarySliderOutlineColourId, 0x66dfc4c4 }, { juce::Slider::rotarySliderFillColourId, 0x7fdadadc } };

Properties knobProperties (int number)
{
    return { { "6", "text " }, { "7", "double 12.0" }, { "16782198", "text 66dfc4c4" }, { "16782197", "text 7fdadadc" },
             { "8", "text " }, { "3", "bool false" }, { "2", "int " + std::to_string (number) } };
}

Properties labelProperties (int number)
{
    return { { "6", "text " }, { "7", "double 12.0" }, { "16777957", "text ffffffff" },
             { "8", "text " }, { "3", "bool false" }, { "2", "int " + std::to_string (number) } };
}

Properties meterProperties (int number)
{
    return { { "6", "text " }, { "7", "double 12.0" }, { "8", "text " }, { "3", "bool false" },
             { "2", "int " + std::to_string (number) } };
}

using Kind = CLayoutControlKind;

const std::vector<ExpectedControl> defaultControls {
    { Kind::label, { 173, 62, 286, 21 }, labelProperties (1), { { juce::Label::textColourId, 0xffffffff } } },
    { Kind::label, { 149, 82, 317, 23 }, labelProperties (2), { { juce::Label::textColourId, 0xffffffff } } },
    { Kind::keyboard, { 9, 180, 574, 60 },
      { { "6", "text " }, { "7", "double 12.0" }, { "4", "text 36,95" }, { "8", "text " }, { "3", "bool false" } }, {} },
    { Kind::knob, { 75, 123, 40, 40 }, knobProperties (101), knobColours },
    { Kind::knob, { 148, 124, 40, 40 }, knobProperties (102), knobColours },
    { Kind::knob, { 222, 123, 40, 40 }, knobProperties (103), knobColours },
    { Kind::knob, { 309, 124, 40, 40 }, knobProperties (104), knobColours },
    { Kind::knob, { 393, 124, 40, 40 }, knobProperties (2), knobColours },
    { Kind::knob, { 477, 124, 40, 40 }, knobProperties (3), knobColours },
    { Kind::button, { 471, 82, 24, 22 },
      { { "1", "int 0" }, { "6", "text " }, { "7", "double 12.0" }, { "8", "text " }, { "3", "bool false" }, { "2", "int 9" } }, {} },
    { Kind::meter, { 479, 67, 2, 14 }, meterProperties (1), {} },
    { Kind::meter, { 485, 67, 2, 14 }, meterProperties (2), {} },
};
}

TEST (LayoutReader, DefaultLayoutReadsAsTheBuiltInPanel)
{
    RecordingReporter reporter;
    const auto layout = CLayoutReader::readBytes (defaultLayoutXml, reporter);
    ASSERT_TRUE (layout.has_value());
    EXPECT_TRUE (reporter.reports.empty());

    EXPECT_EQ (layout->width, 593);
    EXPECT_EQ (layout->height, 242);
    EXPECT_EQ (layout->website, "");
    EXPECT_TRUE (layout->pictures.isEmpty());

    ASSERT_EQ (layout->controls.size(), defaultControls.size());
    for (size_t i = 0; i < defaultControls.size(); ++i)
    {
        SCOPED_TRACE ("control " + std::to_string (i));
        const auto& control = layout->controls[i];
        const auto& expected = defaultControls[i];
        EXPECT_EQ (control.kind, expected.kind);
        EXPECT_EQ (control.bounds, expected.bounds);
        EXPECT_EQ (propertiesOf (control), expected.properties);
        std::vector<std::pair<int, juce::uint32>> colours;
        for (const auto& [id, colour] : control.colours)
            colours.emplace_back (id, colour.getARGB());
        EXPECT_EQ (colours, expected.colours);
        EXPECT_FALSE (control.picture.isValid());
    }
}

TEST (LayoutReader, RootNameIgnoresCaseButAttributeNamesAreExact)
{
    const struct
    {
        const char* text;
        int width, height;
        const char* website;
    } cases[] {
        { "<player/>", 600, 250, "" },
        { "<Player width='300' height='100' website='https://example.org'/>", 300, 100, "https://example.org" },
        { "<PLAYER Width='300' HEIGHT='100' Website='x'/>", 600, 250, "" },
        { "<player width='' height='abc'/>", 1, 1, "" },
        { "<player width='-20' height='0'/>", 1, 1, "" },
        { "<player width='99999999999' height='5000'/>", layoutLimits::maximumPanelExtent, layoutLimits::maximumPanelExtent, "" },
    };
    for (const auto& c : cases)
    {
        const auto layout = readOrFail (c.text);
        EXPECT_EQ (layout.width, c.width) << c.text;
        EXPECT_EQ (layout.height, c.height) << c.text;
        EXPECT_EQ (layout.website, c.website) << c.text;
    }
}

TEST (LayoutReader, ControlElementsMatchIgnoringCaseAndOthersAreSkipped)
{
    const auto layout = readOrFail ("<player>"
                                    "<KNOB/><Label/><keyBoard/><combo/><BUTTON/><meter/><fader 1='3'/>"
                                    "<fader/><slider/><unknown><label/></unknown>text<!-- a comment -->"
                                    "</player>");
    std::vector<Kind> kinds;
    for (const auto& control : layout.controls)
        kinds.push_back (control.kind);
    EXPECT_EQ (kinds, (std::vector<Kind> { Kind::knob, Kind::label, Kind::keyboard, Kind::combo,
                                           Kind::button, Kind::meter, Kind::fader }));
}

TEST (LayoutReader, PositionAndSizeDefaultAndStayWithinThePanelLimits)
{
    const int extent = layoutLimits::maximumPanelExtent;
    const struct
    {
        const char* element;
        juce::Rectangle<int> bounds;
    } cases[] {
        { "<knob/>", { 0, 0, 50, 50 } },
        { "<knob x='10' y='20' width='30' height='40'/>", { 10, 20, 30, 40 } },
        { "<knob X='10' Width='30'/>", { 0, 0, 50, 50 } },
        { "<knob x='-99999999999' y='99999999999' width='-4' height='99999999999'/>", { -extent, extent, 0, extent } },
        { "<knob x='12.9px' width='7,5'/>", { 12, 0, 7, 50 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (readOne (c.element).bounds, c.bounds) << c.element;
}

TEST (LayoutReader, PropertiesFollowTheReadingOrderWithTheirTypes)
{
    const struct
    {
        const char* element;
        Properties properties;
    } cases[] {
        // Every attribute, written in reverse: the properties still come in reading order.
        { "<label 9='5' 2='7' 3='yes' 8='Hello' 16777957='FF00FF00' 10='61' 4='1,2' 7='14.5' 6='Serif' 5='36' 1='4'"
          " height='1' width='2' y='3' x='4'/>",
          { { "1", "int 4" }, { "5", "int 36" }, { "6", "text Serif" }, { "7", "double 14.5" }, { "4", "text 1,2" },
            { "16777957", "text ff00ff00" }, { "8", "text Hello" }, { "3", "bool true" }, { "2", "int 7" }, { "9", "text 5" } } },
        // "10" only on buttons, where 0 means middle C; "5" only on labels.
        { "<button 10='0' 5='36'/>",
          { { "6", "text " }, { "7", "double 12.0" }, { "10", "int 60" }, { "8", "text " }, { "3", "bool false" } } },
        { "<button 10='72'/>",
          { { "6", "text " }, { "7", "double 12.0" }, { "10", "int 72" }, { "8", "text " }, { "3", "bool false" } } },
        // A negative control number is kept as its text; "9" of -1 is no "9".
        { "<button 2='-5' 9='-1'/>",
          { { "6", "text " }, { "7", "double 12.0" }, { "8", "text " }, { "3", "bool false" }, { "2", "text -5" } } },
        { "<combo 2='http://example.org' 9='3'/>",
          { { "6", "text " }, { "7", "double 12.0" }, { "8", "text " }, { "3", "bool false" }, { "2", "int 0" }, { "9", "text 3" } } },
        // Font heights stay within 0.1 to 10000 points.
        { "<label 7='0'/>", { { "6", "text " }, { "7", "double 0.1" }, { "8", "text " }, { "3", "bool false" } } },
        { "<label 7='1e300'/>", { { "6", "text " }, { "7", "double 10000.0" }, { "8", "text " }, { "3", "bool false" } } },
        // An empty colour value sets nothing.
        { "<combo 16780644=''/>", { { "6", "text " }, { "7", "double 12.0" }, { "8", "text " }, { "3", "bool false" } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (propertiesOf (readOne (c.element)), c.properties) << c.element;
}

TEST (LayoutReader, ColoursApplyInTableOrderWhateverTheControl)
{
    // Written in reverse table order, on a label, which uses none of the combo's colours.
    juce::String element ("<label");
    for (auto id = layoutValues::colourIds.rbegin(); id != layoutValues::colourIds.rend(); ++id)
        element << " " << layoutValues::colourKey (*id) << "='" << juce::String::toHexString (*id) << "'";
    element << "/>";

    const auto control = readOne (element);
    ASSERT_EQ (control.colours.size(), layoutValues::colourIds.size());
    for (size_t i = 0; i < layoutValues::colourIds.size(); ++i)
    {
        EXPECT_EQ (control.colours[i].first, layoutValues::colourIds[i]);
        EXPECT_EQ (control.colours[i].second.getARGB(), static_cast<juce::uint32> (layoutValues::colourIds[i]));
    }

    const auto red = readOne ("<combo 16780644='80ff0000' 16780900='ff0000'/>");
    ASSERT_EQ (red.colours.size(), 2u);
    EXPECT_EQ (red.colours[0].second, juce::Colour (0x80FF0000));   // half-transparent red
    EXPECT_EQ (red.colours[1].second, juce::Colour (0x00FF0000));   // six digits: no alpha
    EXPECT_EQ (red.properties["16780900"].toString(), "ff0000");
}

TEST (LayoutReader, ErrorsAreReportedOnceWithTheirTitlesAndReadNothing)
{
    const auto parserError = [] (const char* text)
    {
        juce::XmlDocument document (text);
        document.getDocumentElement();
        return document.getLastParseError();
    };

    const struct
    {
        const char* text;
        const char* title;
        juce::String message;
    } cases[] {
        { "<player><label x='1'>", CLayoutReader::formatErrorTitle, parserError ("<player><label x='1'>") },
        { "<player><label x=\"1></player>", CLayoutReader::formatErrorTitle, parserError ("<player><label x=\"1></player>") },
        { "<player x=1/>", CLayoutReader::formatErrorTitle, "attribute value not quoted" },
        { "", CLayoutReader::formatErrorTitle, parserError ("") },
        { "just text", CLayoutReader::formatErrorTitle, "no element found" },
        { "<layout/>", CLayoutReader::noPlayerTitle, CLayoutReader::noPlayerMessage },
        { "<?xml version='1.0'?><images><label/></images>", CLayoutReader::noPlayerTitle, CLayoutReader::noPlayerMessage },
        { "<!DOCTYPE player [<!ENTITY a 'b'>]><player/>", CLayoutReader::formatErrorTitle, "declarations are not supported" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        RecordingReporter reporter;
        EXPECT_FALSE (CLayoutReader::read (juce::String (c.text), reporter).has_value());
        ASSERT_EQ (reporter.reports.size(), 1u);
        EXPECT_EQ (reporter.reports[0].first, c.title);
        EXPECT_EQ (reporter.reports[0].second, c.message);
        EXPECT_TRUE (c.message.isNotEmpty());
    }
}

TEST (LayoutReader, PicturesAreSharedByIdAndUnnamedOnesDropped)
{
    const auto text = "<player><images>" + layoutTest::pictureElement (3, 64, 16, juce::Colours::red)
                    + layoutTest::pictureElement (4, 8, 8, juce::Colours::green)
                    + layoutTest::pictureElement (5, 8, 8, juce::Colours::blue)
                    + "</images>"
                      "<knob 1='3'/><fader 1='3'/><label 1='4'/><meter 1='9'/></player>";
    const auto layout = readOrFail (text);

    ASSERT_EQ (layout.controls.size(), 4u);
    const auto& knob = layout.controls[0];
    const auto& fader = layout.controls[1];
    ASSERT_TRUE (knob.picture.isValid());
    EXPECT_EQ (knob.picture.getWidth(), 64);
    EXPECT_EQ (knob.picture.getPixelData(), fader.picture.getPixelData());
    EXPECT_EQ (CLayoutPicture::idOf (knob.picture), 3);
    EXPECT_EQ (knob.picture.getPixelAt (10, 10), juce::Colours::red);

    EXPECT_FALSE (layout.controls[2].picture.isValid());   // labels show no pictures
    EXPECT_FALSE (layout.controls[3].picture.isValid());   // no picture 9

    // 4 is named only by a label and 5 by nothing: both dropped.
    ASSERT_EQ (layout.pictures.size(), 1);
    EXPECT_EQ (layout.pictures[0].getPixelData(), knob.picture.getPixelData());
}

TEST (LayoutReader, ControlsFindOnlyPicturesReadBeforeThem)
{
    const auto picture = layoutTest::pictureElement (2, 10, 30, juce::Colours::white);
    const auto layout = readOrFail ("<player><images/><knob 1='2'/><button 1='2'/>"
                                    "<images>" + picture + "</images><meter 1='2'/><images/></player>");

    ASSERT_EQ (layout.controls.size(), 3u);
    // The knob keeps its "1": a film-strip knob without its picture.
    EXPECT_EQ (static_cast<int> (layout.controls[0].properties["1"]), 2);
    EXPECT_FALSE (layout.controls[0].picture.isValid());
    EXPECT_FALSE (layout.controls[1].picture.isValid());
    EXPECT_TRUE (layout.controls[2].picture.isValid());
    EXPECT_EQ (layout.pictures.size(), 1);
}

TEST (LayoutReader, PicturesThatDoNotDecodeAreSkippedAndTheFirstOfAnIdWins)
{
    juce::MemoryBlock damaged (layoutTest::pngBytes (layoutTest::filledPicture (8, 8, juce::Colours::red)));
    damaged.setSize (damaged.getSize() / 2);

    const auto text = "<player><images>"
                      "<1>" + damaged.toBase64Encoding() + "</1>"
                      "<2>not a picture</2>"
                      "<3>40.AAAA</3>"
                    + layoutTest::pictureElement (1, 4, 4, juce::Colours::blue)
                    + layoutTest::pictureElement (1, 4, 4, juce::Colours::green)
                    + layoutTest::pictureElement (7, layoutTest::jpegBytes (layoutTest::filledPicture (16, 16, juce::Colours::white)))
                    + "</images><knob 1='1'/><button 1='2'/><meter 1='3'/><fader 1='7'/></player>";
    const auto layout = readOrFail (text);

    ASSERT_EQ (layout.controls.size(), 4u);
    ASSERT_TRUE (layout.controls[0].picture.isValid());
    EXPECT_EQ (layout.controls[0].picture.getPixelAt (1, 1), juce::Colours::blue);
    EXPECT_FALSE (layout.controls[1].picture.isValid());
    EXPECT_FALSE (layout.controls[2].picture.isValid());
    ASSERT_TRUE (layout.controls[3].picture.isValid());
    EXPECT_EQ (layout.controls[3].picture.getWidth(), 16);
    EXPECT_EQ (layout.pictures.size(), 3);   // both pictures 1, and 7
}

TEST (LayoutReader, ControlsAndPicturesBeyondTheLimitsAreIgnored)
{
    juce::String text ("<player>");
    for (int i = 0; i < layoutLimits::maximumControls + 10; ++i)
        text << "<meter 2='" << i << "'/>";
    text << "</player>";
    const auto layout = readOrFail (text);
    ASSERT_EQ (layout.controls.size(), static_cast<size_t> (layoutLimits::maximumControls));
    EXPECT_EQ (static_cast<int> (layout.controls.back().properties["2"]), layoutLimits::maximumControls - 1);
}

TEST (LayoutReader, PicturesStopWhenTheLayoutsPixelBudgetIsSpent)
{
    // Each picture is a quarter of the budget; the fifth no longer fits.
    const int side = static_cast<int> (std::sqrt (static_cast<double> (layoutLimits::maximumLayoutPixels / 4)));
    ASSERT_LE (static_cast<long long> (side) * side, layoutLimits::maximumPicturePixels);
    const auto picture = blackPng (side, side);

    juce::String text ("<player><images>");
    for (int id = 1; id <= 5; ++id)
        text << layoutTest::pictureElement (id, picture);
    text << "</images>";
    for (int id = 1; id <= 5; ++id)
        text << "<meter 1='" << id << "'/>";
    text << "</player>";

    const auto layout = readOrFail (text);
    ASSERT_EQ (layout.controls.size(), 5u);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (layout.controls[(size_t) i].picture.isValid()) << i;
    EXPECT_FALSE (layout.controls[4].picture.isValid());
}

TEST (LayoutReader, EngineBytesReadAsUtf8OrElseLatin1)
{
    const std::string utf8 = "<player><label 8='B\xc3\xa4sse'/></player>";
    const std::string latin1 = "<player><label 8='B\xe4sse'/></player>";
    const auto expected = juce::String (juce::CharPointer_UTF8 ("B\xc3\xa4sse"));

    for (const auto& bytes : { utf8, latin1 })
    {
        RecordingReporter reporter;
        const auto layout = CLayoutReader::readBytes (bytes, reporter);
        ASSERT_TRUE (layout.has_value());
        ASSERT_EQ (layout->controls.size(), 1u);
        EXPECT_EQ (layout->controls[0].properties["8"].toString(), expected);
    }
}

TEST (LayoutReader, OversizedEngineTextIsRefusedBeforeItIsConverted)
{
    const std::string huge (layoutLimits::maximumTextBytes + 1, ' ');
    RecordingReporter reporter;
    EXPECT_FALSE (CLayoutReader::readBytes (huge, reporter).has_value());
    ASSERT_EQ (reporter.reports.size(), 1u);
    EXPECT_EQ (reporter.reports[0].first, CLayoutReader::formatErrorTitle);
}
