#include "editor/CLayoutReader.h"

#include "editor/CLayoutKeys.h"
#include "editor/CLayoutLimits.h"
#include "editor/CLayoutPicture.h"
#include "editor/CLayoutTextGuard.h"
#include "editor/CLayoutValues.h"

#include <cmath>
#include <set>

namespace
{
// What attributes a layout leaves out read as.
constexpr int defaultControlSize = 50;
constexpr double defaultFontHeight = 12.0;
constexpr int noteForZero = 60;   // a note button given note 0 plays middle C

std::optional<CLayoutControlKind> kindOf (const juce::String& elementName)
{
    static const std::pair<const char*, CLayoutControlKind> kinds[] {
        { "label", CLayoutControlKind::label },   { "keyboard", CLayoutControlKind::keyboard },
        { "knob", CLayoutControlKind::knob },     { "combo", CLayoutControlKind::combo },
        { "button", CLayoutControlKind::button }, { "fader", CLayoutControlKind::fader },
        { "meter", CLayoutControlKind::meter },
    };
    for (const auto& [name, kind] : kinds)
        if (elementName.equalsIgnoreCase (name))
            return kind;
    return std::nullopt;
}

bool namesPicture (CLayoutControlKind kind)
{
    return kind == CLayoutControlKind::knob || kind == CLayoutControlKind::button
        || kind == CLayoutControlKind::fader || kind == CLayoutControlKind::meter;
}

int readPosition (const juce::XmlElement& element, const char* name)
{
    constexpr int extent = layoutLimits::maximumPanelExtent;
    return juce::jlimit (-extent, extent, layoutValues::readInteger (element.getStringAttribute (name)));
}

int readSize (const juce::XmlElement& element, const char* name)
{
    if (! element.hasAttribute (name))
        return defaultControlSize;
    return juce::jlimit (0, layoutLimits::maximumPanelExtent, layoutValues::readInteger (element.getStringAttribute (name)));
}

int readPanelSize (const juce::XmlElement& root, const char* name, int absent)
{
    if (! root.hasAttribute (name))
        return absent;
    return juce::jlimit (1, layoutLimits::maximumPanelExtent, layoutValues::readInteger (root.getStringAttribute (name)));
}

double readFontHeight (const juce::XmlElement& element)
{
    if (! element.hasAttribute (layoutKeys::fontHeight))
        return defaultFontHeight;
    const double height = layoutValues::readNumber (element.getStringAttribute (layoutKeys::fontHeight));
    return std::isnan (height) ? defaultFontHeight : juce::jlimit (0.1, 10000.0, height);
}

juce::Image findPicture (const juce::Array<juce::Image>& pictures, int id)
{
    for (const auto& picture : pictures)
        if (CLayoutPicture::idOf (picture) == id)
            return picture;
    return {};
}

void readPictures (const juce::XmlElement& images, juce::Array<juce::Image>& pictures, long long& pixelsLeft)
{
    for (const auto* element : images.getChildIterator())
    {
        if (element->isTextElement())
            continue;
        if (pictures.size() >= layoutLimits::maximumPictures)
            return;

        const auto picture = CLayoutPicture::read (*element, pixelsLeft);
        if (picture.isValid())
        {
            pixelsLeft -= static_cast<long long> (picture.getWidth()) * picture.getHeight();
            pictures.add (picture);
        }
    }
}

// Attributes are read in a fixed order, which is also the order of the properties.
CLayoutControl readControl (const juce::XmlElement& element, CLayoutControlKind kind,
                            const juce::Array<juce::Image>& pictures)
{
    CLayoutControl control;
    control.kind = kind;
    auto& properties = control.properties;

    if (element.hasAttribute (layoutKeys::picture))
    {
        const int id = layoutValues::readInteger (element.getStringAttribute (layoutKeys::picture));
        properties.set (layoutKeys::picture, id);
        if (namesPicture (kind))
            control.picture = findPicture (pictures, id);
    }

    control.bounds = { readPosition (element, layoutKeys::x), readPosition (element, layoutKeys::y),
                       readSize (element, layoutKeys::width), readSize (element, layoutKeys::height) };

    if (kind == CLayoutControlKind::label && element.hasAttribute (layoutKeys::justification))
        properties.set (layoutKeys::justification, layoutValues::readInteger (element.getStringAttribute (layoutKeys::justification)));

    properties.set (layoutKeys::fontName, element.getStringAttribute (layoutKeys::fontName));
    properties.set (layoutKeys::fontHeight, readFontHeight (element));

    if (element.hasAttribute (layoutKeys::keyRange))
        properties.set (layoutKeys::keyRange, element.getStringAttribute (layoutKeys::keyRange));

    if (kind == CLayoutControlKind::button && element.hasAttribute (layoutKeys::note))
    {
        const int note = layoutValues::readInteger (element.getStringAttribute (layoutKeys::note));
        properties.set (layoutKeys::note, note == 0 ? noteForZero : note);
    }

    for (const int colourId : layoutValues::colourIds)
    {
        const auto key = layoutValues::colourKey (colourId);
        const auto text = element.getStringAttribute (key);
        if (text.isEmpty())
            continue;
        const auto colour = layoutValues::readColour (text);
        control.colours.emplace_back (colourId, colour);
        properties.set (key, layoutValues::colourText (colour));
    }

    properties.set (layoutKeys::text, element.getStringAttribute (layoutKeys::text));
    properties.set (layoutKeys::flag, layoutValues::readFlag (element.getStringAttribute (layoutKeys::flag)));

    if (element.hasAttribute (layoutKeys::number))
    {
        const auto text = element.getStringAttribute (layoutKeys::number);
        const int number = layoutValues::readInteger (text);
        if (number >= 0)
            properties.set (layoutKeys::number, number);
        else
            properties.set (layoutKeys::number, text);
    }

    // "-1" is how layouts write "no target groups".
    if (element.hasAttribute (layoutKeys::targetGroups) && element.getStringAttribute (layoutKeys::targetGroups) != "-1")
        properties.set (layoutKeys::targetGroups, element.getStringAttribute (layoutKeys::targetGroups));

    return control;
}

// A picture stays only while some control may show it.
void dropUnnamedPictures (CPlayerLayout& layout)
{
    std::set<int> named;
    for (const auto& control : layout.controls)
        if (namesPicture (control.kind) && control.properties.contains (layoutKeys::picture))
            named.insert (static_cast<int> (control.properties[layoutKeys::picture]));

    layout.pictures.removeIf ([&named] (const juce::Image& picture)
                              { return named.count (CLayoutPicture::idOf (picture)) == 0; });
}

juce::String textFromBytes (std::string_view bytes)
{
    if (juce::CharPointer_UTF8::isValidString (bytes.data(), static_cast<int> (bytes.size())))
        return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));

    juce::MemoryOutputStream latin1;
    for (const char byte : bytes)
        latin1.appendUTF8Char (static_cast<unsigned char> (byte));
    return latin1.toUTF8();
}
}

std::optional<CPlayerLayout> CLayoutReader::read (const juce::String& text, CLayoutErrorReporter& reporter)
{
    if (const auto problem = CLayoutTextGuard::check (text); problem.isNotEmpty())
    {
        reporter.showLayoutError (formatErrorTitle, problem);
        return std::nullopt;
    }

    juce::XmlDocument document (text);
    const auto root = document.getDocumentElement();
    if (root == nullptr)
    {
        const auto error = document.getLastParseError();
        reporter.showLayoutError (formatErrorTitle, error.isNotEmpty() ? error : juce::String ("no element found"));
        return std::nullopt;
    }
    if (! root->getTagName().equalsIgnoreCase ("player"))
    {
        reporter.showLayoutError (noPlayerTitle, noPlayerMessage);
        return std::nullopt;
    }

    CPlayerLayout layout;
    layout.width = readPanelSize (*root, layoutKeys::width, CPlayerLayout::defaultWidth);
    layout.height = readPanelSize (*root, layoutKeys::height, CPlayerLayout::defaultHeight);
    layout.website = root->getStringAttribute (layoutKeys::website);

    long long pixelsLeft = layoutLimits::maximumLayoutPixels;
    for (const auto* element : root->getChildIterator())
    {
        if (element->isTextElement())
            continue;
        if (element->getTagName().equalsIgnoreCase ("images"))
        {
            readPictures (*element, layout.pictures, pixelsLeft);
            continue;
        }

        const auto kind = kindOf (element->getTagName());
        if (! kind || (*kind == CLayoutControlKind::fader && ! element->hasAttribute (layoutKeys::picture)))
            continue;
        if (layout.controls.size() < static_cast<size_t> (layoutLimits::maximumControls))
            layout.controls.push_back (readControl (*element, *kind, layout.pictures));
    }

    dropUnnamedPictures (layout);
    return layout;
}

std::optional<CPlayerLayout> CLayoutReader::readBytes (std::string_view bytes, CLayoutErrorReporter& reporter)
{
    if (const auto problem = CLayoutTextGuard::checkSize (bytes.size()); problem.isNotEmpty())
    {
        reporter.showLayoutError (formatErrorTitle, problem);
        return std::nullopt;
    }
    return read (textFromBytes (bytes), reporter);
}
